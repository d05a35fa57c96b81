// The contacts the recommendation view lists, from the handset's Pocket
// Outlook object model.
#pragma once

#include <vector>

#include "app/messaging/recommend/contact_entry.h"

// Appends one row per contact of the default contacts folder that has a
// mobile number (MakeContactEntry), in the folder's order. When the object
// model cannot be started or logged on to, or the folder cannot be read,
// nothing is appended. Runs COM on the calling thread for its duration.
void LoadContacts(std::vector<ContactEntry>* entries);
