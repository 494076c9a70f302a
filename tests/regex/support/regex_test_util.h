#pragma once

#include <string>
#include <vector>

#include "regex/regex_engine.h"

namespace rxtest {

// Applies modifier letters (as ParseModifierLetters) on top of the defaults.
inline void ApplyLetters(TRegexEngine& re, const std::string& letters) {
    uint32_t bits = TRegexEngine::DefaultModifiers;
    if (!TRegexEngine::ParseModifierLetters(letters, bits)) throw std::invalid_argument(letters);
    re.SetModifiers(bits);
}

// The error that `call` raises; ErrorId 0 and the message "no error" when it raises none.
template <typename Call>
ERegexEngine ErrorOf(Call&& call) {
    try {
        call();
    } catch (const ERegexEngine& e) {
        return e;
    }
    return ERegexEngine(0, -1, "no error");
}

// "start,length" of every group 0..LastGroupIndex, unset groups as "-".
inline std::string Groups(const TRegexEngine& re) {
    std::string out;
    for (int k = 0; k <= re.LastGroupIndex(); ++k) {
        if (k) out += ' ';
        if (re.MatchStart(k) < 0)
            out += '-';
        else
            out += std::to_string(re.MatchStart(k)) + "," + std::to_string(re.MatchLength(k));
    }
    return out;
}

// First match as Groups(), or "none".
inline std::string FirstMatch(const std::string& pattern, const std::string& subject,
                              const std::string& letters = "") {
    TRegexEngine re;
    ApplyLetters(re, letters);
    re.SetExpression(pattern);
    return re.Exec(subject) ? Groups(re) : "none";
}

// Every match found with ExecNext, group 0 only, "start,length;..." .
inline std::string AllMatches(TRegexEngine& re, const std::string& subject) {
    std::string out;
    if (!re.Exec(subject)) return out;
    do {
        if (!out.empty()) out += ';';
        out += std::to_string(re.MatchStart(0)) + "," + std::to_string(re.MatchLength(0));
    } while (re.ExecNext());
    return out;
}

inline std::string Hex(const std::vector<uint8_t>& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i) out += ' ';
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

}  // namespace rxtest
