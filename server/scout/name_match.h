#pragma once

#include <string>
#include <vector>

// How alike two channel names are, as the scout judges a feed's channel against one of
// ours: case and punctuation do not count, nor a trailing "HD" or "TV", and the rest is
// compared word by word.
namespace tavrel::server {

// The words of a name: lower case, letters and digits only, without trailing "hd", "tv".
std::vector<std::string> nameWords(const std::string& name);

// 1 for names with the same words; otherwise the share of words in common (Dice), where
// names written together ("Kalayaan One" and "KalayaanOne") count as the same.
double nameSimilarity(const std::string& a, const std::string& b);

}  // namespace tavrel::server
