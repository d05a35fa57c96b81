// The help file "hxwm.htm" (in the device's \Windows, where the help viewer
// "peghelp.exe" finds it) and the anchors HalvexPPC and Communication open.
#pragma once

namespace help {

// The command line of the help viewer for the whole file.
constexpr char16_t kHelpFile[] = u"file:hxwm.htm";

// Anchors: the viewer's command line is kHelpFile + "#" + anchor.
constexpr char16_t kScanVirus[] = u"ScanVirus";  // scan summary, detection list, folder chooser
constexpr char16_t kLog[] = u"Log";
constexpr char16_t kAbout[] = u"About";
constexpr char16_t kRecommend[] = u"Recommend";
constexpr char16_t kUpdate[] = u"Update";      // Communication's update view
constexpr char16_t kFeedBack[] = u"FeedBack";  // Communication's feedback view

constexpr const char16_t* kAnchors[] = {kScanVirus, kLog, kAbout, kRecommend, kUpdate, kFeedBack};

}  // namespace help
