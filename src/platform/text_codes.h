// Texts spelled out as codes and back: the small escaping schemes of names and key lines.
#pragma once

#include <QString>
#include <iterator>
#include <span>
#include <utility>

namespace platform {

// Plain texts, each with the code that stands for it.
using TextCodes = std::span<const std::pair<QLatin1StringView, QLatin1StringView>>;

// Replaces each plain text by its code, in the list's order.
inline QString EncodeTexts(QString text, TextCodes codes) {
    for (const auto& [plain, code] : codes) text.replace(plain, code);
    return text;
}

// Replaces each code by its plain text in the reverse order, which undoes EncodeTexts when a
// later code cannot occur inside an earlier one's output.
inline QString DecodeTexts(QString text, TextCodes codes,
                           Qt::CaseSensitivity cs = Qt::CaseSensitive) {
    for (auto c = codes.rbegin(); c != codes.rend(); ++c) text.replace(c->second, c->first, cs);
    return text;
}

}  // namespace platform
