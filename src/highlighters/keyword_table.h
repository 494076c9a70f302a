// Keyword tables built at compile time: a language's words sorted into slots by the language's
// own hash, so that an identifier is compared only with the few words of its slot. Every
// language with a fixed word list uses this one mechanism; only the hash (which slot) and the
// comparison (which candidate matches) are the language's.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

namespace hl::kw {

// The additive keyword hash: the sum of the table's values of the word's bytes.
template <class Table>
constexpr int SumHash(const Table& values, std::string_view word) {
    int h = 0;
    for (char c : word) h += values[static_cast<unsigned char>(c)];
    return h;
}

// Candidates per slot, in the order of the source list: words[first[h] .. first[h + 1]).
template <class Entry, std::size_t Slots, std::size_t Count>
struct KeywordTable {
    using Index = std::conditional_t<(Count <= std::numeric_limits<std::uint8_t>::max()),
                                     std::uint8_t, std::uint16_t>;
    static_assert(Count <= std::numeric_limits<Index>::max());
    std::array<Index, Slots + 1> first{};
    std::array<Entry, Count> words{};

    constexpr std::span<const Entry> Candidates(std::size_t slot) const {
        return {words.data() + first[slot], words.data() + first[slot + 1]};
    }
    // The first candidate of `slot` that `matches`; none for a slot outside the table.
    template <class Matches>
    constexpr const Entry* Find(std::size_t slot, Matches&& matches) const {
        if (slot >= Slots) return nullptr;
        for (const Entry& e : Candidates(slot))
            if (matches(e)) return &e;
        return nullptr;
    }
};

// Sorts `entries` into Slots slots by slotOf(entry), which must answer below Slots.
template <std::size_t Slots, class Entry, std::size_t Count, class SlotOf>
constexpr KeywordTable<Entry, Slots, Count> BuildKeywordTable(
    const std::array<Entry, Count>& entries, SlotOf slotOf) {
    KeywordTable<Entry, Slots, Count> t;
    using Index = typename KeywordTable<Entry, Slots, Count>::Index;
    std::array<int, Slots> count{};
    for (const Entry& e : entries) {
        const auto h = static_cast<std::size_t>(slotOf(e));
        if (h >= Slots) throw "keyword hash out of range";
        ++count[h];
    }
    int at = 0;
    for (std::size_t h = 0; h < Slots; ++h) {
        t.first[h] = static_cast<Index>(at);
        at += count[h];
    }
    t.first[Slots] = static_cast<Index>(at);
    std::array<int, Slots> fill{};
    for (const Entry& e : entries) {
        const auto h = static_cast<std::size_t>(slotOf(e));
        t.words[static_cast<std::size_t>(t.first[h] + fill[h]++)] = e;
    }
    return t;
}

// Words slotted by their SumHash through `values`; the largest sum must stay below Slots.
template <std::size_t Slots, std::size_t Count, class Values>
constexpr auto BuildSumHashTable(const std::string_view (&words)[Count], const Values& values) {
    return BuildKeywordTable<Slots>(std::to_array(words),
                                    [&values](std::string_view w) { return SumHash(values, w); });
}

// ---------------------------------------------------------------------------------------------
// Words of several kinds compared exactly, slotted by their length and their first, second
// and last bytes. Any spread of the words over the slots is correct; this one keeps the
// slots short for the languages that use it.

inline constexpr std::size_t kByteSlots = 1024;
inline constexpr std::size_t kMaxByteSlotWord = 31;

// The slot of w[0 .. len); kByteSlots (no slot) for an empty or too long word.
template <class Bytes>
constexpr std::size_t ByteSlotOf(const Bytes& w, std::size_t len) {
    if (len == 0 || len > kMaxByteSlotWord) return kByteSlots;
    const auto at = [&w](std::size_t i) {
        return static_cast<unsigned>(static_cast<unsigned char>(w[i]));
    };
    return (at(0) * 7u + at(len > 1) * 31u + at(len - 1) * 3u + static_cast<unsigned>(len) * 101u) &
           (kByteSlots - 1);
}

template <class Kind>
struct KindedWord {
    const char* text = nullptr;
    std::uint8_t length = 0;
    Kind kind{};

    // Whether w[0 .. len) is this word, byte for byte.
    bool Is(const unsigned char* w, std::size_t len) const {
        if (length != len) return false;
        // Short words: a loop the compiler keeps inline beats a library call.
        for (std::size_t i = 0; i < len; ++i)
            if (static_cast<unsigned char>(text[i]) != w[i]) return false;
        return true;
    }
};

// Lists of words, each list with its kind, as one table; Count is the number of all words.
template <std::size_t Count, class Kind>
constexpr auto BuildKindedTable(
    std::initializer_list<std::pair<std::span<const std::string_view>, Kind>> lists) {
    std::array<KindedWord<Kind>, Count> all{};
    std::size_t n = 0;
    for (const auto& [words, kind] : lists)
        for (std::string_view w : words) {
            if (w.empty() || w.size() > kMaxByteSlotWord) throw "keyword length out of range";
            all[n++] = {w.data(), static_cast<std::uint8_t>(w.size()), kind};
        }
    if (n != Count) throw "keyword count mismatch";
    return BuildKeywordTable<kByteSlots>(
        all, [](const KindedWord<Kind>& c) { return ByteSlotOf(c.text, c.length); });
}

}  // namespace hl::kw
