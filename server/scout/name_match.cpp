/*
 * Scores how alike two channel names are by splitting both into normalised words and comparing the
 * word sets. Word order and repeated words do not change the share.
 */
#include "scout/name_match.h"

#include <algorithm>
#include <cctype>

namespace tavrel::server {

namespace {

bool isSuffix(const std::string& word)
{
    return word == "hd" || word == "fhd" || word == "uhd" || word == "sd" || word == "tv";
}

std::string joined(const std::vector<std::string>& words)
{
    std::string out;
    for (const auto& w : words)
        out += w;
    return out;
}

}  // namespace

std::vector<std::string> nameWords(const std::string& name)
{
    std::vector<std::string> words;
    std::string word;
    // Unsigned, because isalnum() and tolower() are undefined for negative values.
    for (unsigned char c : name) {
        // Bytes above 127 belong to letters of UTF-8 text; keep them inside words.
        if (std::isalnum(c) || c >= 0x80) {
            word += char(std::tolower(c));
        } else if (!word.empty()) {
            words.push_back(std::move(word));
            // A moved-from string has an unspecified value, so it is emptied explicitly.
            word.clear();
        }
    }
    if (!word.empty())
        words.push_back(std::move(word));
    // One word is kept, so "TV" stays "tv" while "One HD TV" becomes "one".
    while (words.size() > 1 && isSuffix(words.back()))
        words.pop_back();
    return words;
}

double nameSimilarity(const std::string& a, const std::string& b)
{
    auto wa = nameWords(a), wb = nameWords(b);
    if (wa.empty() || wb.empty())
        return 0;
    if (wa == wb || joined(wa) == joined(wb))
        return 1;
    // set_intersection needs sorted input, and unique drops only adjacent repeats.
    std::sort(wa.begin(), wa.end());
    std::sort(wb.begin(), wb.end());
    wa.erase(std::unique(wa.begin(), wa.end()), wa.end());
    wb.erase(std::unique(wb.begin(), wb.end()), wb.end());
    std::vector<std::string> common;
    std::set_intersection(wa.begin(), wa.end(), wb.begin(), wb.end(), std::back_inserter(common));
    // "Alpha News" and "Alpha Sport One" share one word: 2 * 1 / (2 + 3) = 0.4.
    return 2.0 * double(common.size()) / double(wa.size() + wb.size());
}

}  // namespace tavrel::server
