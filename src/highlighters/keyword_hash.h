// Hashed keyword list: chains of keywords per hash slot, used by languages that look their
// words up in a list built at run time instead of a table of check routines.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "highlighters/highlighter.h"

namespace hl {

// One keyword. An entry owns the entry that follows it in its chain.
class TKeywordHashEntry {
  public:
    TKeywordHashEntry(std::string word, int kind);
    ~TKeywordHashEntry();
    TKeywordHashEntry(const TKeywordHashEntry&) = delete;
    TKeywordHashEntry& operator=(const TKeywordHashEntry&) = delete;

    // Inserts `newEntry` into the chain headed by this entry, keeping ascending WordLength
    // (equal lengths in insertion order); returns the new head. A word equal to one passed on
    // the way (ignoring case) throws EListError("Keyword \"<existing>\" already in list") and
    // leaves the chain unchanged; the caller keeps ownership of newEntry then.
    TKeywordHashEntry* InsertEntry(TKeywordHashEntry* newEntry);

    std::string Word;
    int WordLength;
    int Kind;
    TKeywordHashEntry* NextEntry = nullptr;
};

class TKeywordHashList {
  public:
    TKeywordHashList() = default;
    ~TKeywordHashList();
    TKeywordHashList(const TKeywordHashList&) = delete;
    TKeywordHashList& operator=(const TKeywordHashList&) = delete;

    // Number of slots.
    int Count() const { return static_cast<int>(fBuckets.size()); }
    // Head of the slot's chain; null when the slot does not exist or is empty.
    const TKeywordHashEntry* BucketAt(int hash) const {
        if (hash < 0 || hash >= static_cast<int>(fBuckets.size())) return nullptr;
        return fBuckets[static_cast<std::size_t>(hash)];
    }
    // Grows the list to hash + 1 slots when needed and inserts the entry into its slot.
    // A duplicate throws EListError; the list keeps its previous entries.
    void AddToBucket(int hash, std::unique_ptr<TKeywordHashEntry> entry);
    void Clear();

    // Walks the chain of `hash` for an identifier of `length` characters: stops at the first
    // longer entry, compares equal-length entries with `equals(word)`; the first match gives
    // its Kind, otherwise `notFound`.
    template <class Equals>
    int FindKind(int hash, int length, Equals&& equals, int notFound) const {
        for (const TKeywordHashEntry* e = BucketAt(hash); e; e = e->NextEntry) {
            if (e->WordLength > length) break;
            if (e->WordLength == length && equals(std::string_view(e->Word))) return e->Kind;
        }
        return notFound;
    }

  private:
    std::vector<TKeywordHashEntry*> fBuckets;
};

using TKeywordCallback = std::function<void(std::string_view keyword, int kind)>;

// Splits `list` into the maximal runs of characters in `identifiers` and calls
// callback(word, kind) for each, in order. Nothing happens without callback or text.
void ForEachKeyword(int kind, std::string_view list, const TCharSet& identifiers,
                    const TKeywordCallback& callback);

}  // namespace hl
