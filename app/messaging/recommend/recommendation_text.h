// The text message that recommends the product to one contact: a fixed
// sentence directly followed by a link that carries the sender's client id
// and the recipient's number.
#pragma once

#include <string>
#include <string_view>

// The short-link host of the recommendation address.
constexpr char16_t kRecommendationHost[] = u"http://hvx.mobi";

// "Halvex Mobile Anti-Virus World Leading Security Service!" + host +
// "/k?u=" + client id + "&m=" + number + "&l=en_US". An empty client id is
// "0". In the two values every character other than letters, digits,
// "-._~" and "+" is written as %XX of its UTF-8 bytes, so that a blank, an
// "&" or a "#" in a number cannot cut the link short or add to its query.
std::u16string RecommendationText(std::u16string_view client_id, std::u16string_view number);
