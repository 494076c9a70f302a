/*
 * Keeps keywords in numbered slots, each with a chain whose entries own their successors.
 * AddToBucket grows the slots and passes the entry to InsertEntry, which keeps shorter words
 * first; FindKind relies on that order to stop early. ForEachKeyword cuts a text into single words
 * for a callback.
 */
#include "highlighters/keyword_hash.h"

namespace hl {

TKeywordHashEntry::TKeywordHashEntry(std::string word, int kind)
    : Word(std::move(word)), WordLength(static_cast<int>(Word.size())), Kind(kind) {}

TKeywordHashEntry::~TKeywordHashEntry() {
    // Free the rest of the chain without recursing once per entry.
    TKeywordHashEntry* next = NextEntry;
    NextEntry = nullptr;
    while (next) {
        TKeywordHashEntry* after = next->NextEntry;
        // Detached first, or the entry's destructor would also free `after`, which the loop still
        // needs.
        next->NextEntry = nullptr;
        delete next;
        next = after;
    }
}

TKeywordHashEntry* TKeywordHashEntry::InsertEntry(TKeywordHashEntry* newEntry) {
    if (!newEntry) return this;
    // Find the place first, so that a duplicate leaves the chain untouched.
    TKeywordHashEntry* prev = nullptr;
    TKeywordHashEntry* cur = this;
    while (cur) {
        if (AnsiSameText(newEntry->Word, cur->Word))
            throw EListError("Keyword \"" + cur->Word + "\" already in list");
        // Equal lengths are passed over: "int" added to "if", "for", "while" lands behind "for".
        if (newEntry->WordLength < cur->WordLength) break;
        prev = cur;
        cur = cur->NextEntry;
    }
    newEntry->NextEntry = cur;
    if (!prev) return newEntry;
    prev->NextEntry = newEntry;
    return this;
}

TKeywordHashList::~TKeywordHashList() {
    Clear();
}

void TKeywordHashList::AddToBucket(int hash, std::unique_ptr<TKeywordHashEntry> entry) {
    if (!entry || hash < 0) return;
    const auto slot = static_cast<std::size_t>(hash);
    if (fBuckets.size() <= slot) fBuckets.resize(slot + 1, nullptr);
    if (fBuckets[slot]) {
        fBuckets[slot] = fBuckets[slot]->InsertEntry(entry.get());
    } else {
        fBuckets[slot] = entry.get();
    }
    // Ownership is given up only here, so an entry refused as a duplicate is still freed.
    entry.release();
}

void TKeywordHashList::Clear() {
    // Deleting a head frees its whole chain; empty slots hold null, which delete ignores.
    for (TKeywordHashEntry* e : fBuckets) delete e;
    fBuckets.clear();
}

void ForEachKeyword(int kind, std::string_view list, const TCharSet& identifiers,
                    const TKeywordCallback& callback) {
    if (!callback || list.empty()) return;
    std::size_t i = 0;
    const std::size_t n = list.size();
    while (i < n) {
        while (i < n && !identifiers.Contains(list[i])) ++i;
        if (i >= n) break;
        const std::size_t start = i;
        while (i < n && identifiers.Contains(list[i])) ++i;
        // The word is a view into `list`, so a callback that keeps it must copy it.
        callback(list.substr(start, i - start), kind);
        ++i;  // past the character that ended the run
    }
}

}  // namespace hl
