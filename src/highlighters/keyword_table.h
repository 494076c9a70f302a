// Keyword tables built at compile time: the words of a language sorted into slots by a hash,
// so that an identifier is compared only with the few words of its own slot.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <span>
#include <string_view>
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
template <class Entry, std::size_t Slots, std::size_t Count, class Index>
struct SlotTable {
    static_assert(Count <= std::numeric_limits<Index>::max());
    std::array<Index, Slots + 1> first{};
    std::array<Entry, Count> words{};

    constexpr std::span<const Entry> Candidates(std::size_t slot) const {
        return {words.data() + first[slot], words.data() + first[slot + 1]};
    }
};

// Sorts `entries` into Slots slots by slotOf(entry), which must answer below Slots.
template <std::size_t Slots, class Index, class Entry, std::size_t Count, class SlotOf>
constexpr SlotTable<Entry, Slots, Count, Index> BuildSlotTable(
    const std::array<Entry, Count>& entries, SlotOf slotOf) {
    SlotTable<Entry, Slots, Count, Index> t;
    std::array<int, Slots> count{};
    for (const Entry& e : entries) ++count[slotOf(e)];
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

// ---------------------------------------------------------------------------------------------
// Words of several kinds, slotted by their length and their first, second and last bytes. The
// candidates are compared exactly, so any spread of the words over the slots is correct.

inline constexpr unsigned kByteSlots = 1024;
inline constexpr std::size_t kMaxByteSlotWord = 31;

template <class Bytes>
constexpr unsigned ByteSlotOf(const Bytes& w, std::size_t len) {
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
};

template <class Kind, std::size_t Count>
using ByteSlotTable = SlotTable<KindedWord<Kind>, kByteSlots, Count, std::uint16_t>;

// One table from lists of words, each list with its kind; Count is the number of all words.
template <std::size_t Count, class Kind>
constexpr ByteSlotTable<Kind, Count> BuildByteSlotTable(
    std::initializer_list<std::pair<std::span<const std::string_view>, Kind>> lists) {
    std::array<KindedWord<Kind>, Count> all{};
    std::size_t n = 0;
    for (const auto& [words, kind] : lists)
        for (std::string_view w : words) {
            if (w.empty() || w.size() > kMaxByteSlotWord) throw "keyword length out of range";
            all[n++] = {w.data(), static_cast<std::uint8_t>(w.size()), kind};
        }
    if (n != Count) throw "keyword count mismatch";
    return BuildSlotTable<kByteSlots, std::uint16_t>(
        all, [](const KindedWord<Kind>& c) { return ByteSlotOf(c.text, c.length); });
}

// The kind of the word w[0 .. len) when the table lists it.
template <class Kind, std::size_t Count>
inline bool FindByteSlotWord(const ByteSlotTable<Kind, Count>& table, const unsigned char* w,
                             std::size_t len, Kind& kind) {
    if (len == 0 || len > kMaxByteSlotWord) return false;
    for (const KindedWord<Kind>& c : table.Candidates(ByteSlotOf(w, len)))
        if (c.length == len && std::memcmp(c.text, w, len) == 0) {
            kind = c.kind;
            return true;
        }
    return false;
}

}  // namespace hl::kw
