// The control's buffers below its interface: split vectors that skip writing
// zeroes into memory that is still zero, the memory they live in, the line
// index built as text is appended, and a file too large for memory.
#include <Qsci/qsciscintilla.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#ifndef SCINTILLA_QT
#define SCINTILLA_QT
#endif
// Scintilla's headers rely on their order.
#include "Platform.h"
// clang-format off
#include "SplitVector.h"
#include "Partitioning.h"
// clang-format on
#include "ZeroedMemory.h"
#include "platform/editor_control.h"

using Scintilla::SplitVector;
using Scintilla::SplitVectorWithRangeAdd;
namespace ZeroedMemory = Scintilla::ZeroedMemory;

namespace {

constexpr std::size_t kMiB = std::size_t(1) << 20;

struct Lcg {
    std::uint32_t s;
    std::uint32_t operator()(std::uint32_t below) {
        s = s * 1103515245u + 12345u;
        return (s >> 8) % below;
    }
};

// Pages of [p, p + bytes) that are resident.
std::size_t ResidentPages(const void* p, std::size_t bytes) {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t start = at / page * page;
    const std::size_t pages = (at + bytes - start + page - 1) / page;
    std::vector<unsigned char> in(pages);
    if (::mincore(reinterpret_cast<void*>(start), pages * page, in.data()) != 0) return pages;
    return std::size_t(std::count_if(in.begin(), in.end(), [](unsigned char c) { return c & 1; }));
}

// Reaches the body for the residency check.
template <typename T>
struct Exposed : SplitVector<T> {
    const T* Body() const { return this->body.data(); }
};

template <typename T>
std::vector<T> Contents(const SplitVector<T>& v) {
    std::vector<T> out(std::size_t(v.Length()));
    v.GetRange(out.data(), 0, v.Length());
    return out;
}

// Random edits of every kind, each checked against a plain vector. Zeroes
// inserted where something was written and deleted again must read as zero.
template <typename Vector, typename T, typename Extra>
void RunAgainstModel(Vector& v, std::uint32_t seed, Extra extra) {
    std::vector<T> model;
    Lcg r{seed};
    for (int step = 0; step < 3000; ++step) {
        const auto length = std::ptrdiff_t(model.size());
        // Mostly short runs, now and then one of megabytes; mostly at the
        // end, where loading appends and the zeroes are skipped.
        const std::ptrdiff_t n = r(20) == 0 ? std::ptrdiff_t(kMiB + r(300000)) : r(300) + 1;
        const bool atEnd = r(3) != 0;
        const std::ptrdiff_t pos = atEnd ? length : std::ptrdiff_t(r(std::uint32_t(length + 1)));
        const T mark = T(r(250) + 1);
        switch (r(8)) {
            case 0:
            case 1:
                v.InsertValue(pos, n, T());
                model.insert(model.begin() + pos, std::size_t(n), T());
                break;
            case 2:
                v.InsertValue(pos, n, mark);
                model.insert(model.begin() + pos, std::size_t(n), mark);
                break;
            case 3: {
                const std::vector<T> run(std::size_t(n), mark);
                v.InsertFromArray(pos, run.data(), 0, n);
                model.insert(model.begin() + pos, run.begin(), run.end());
                break;
            }
            case 4: {
                const std::ptrdiff_t at = atEnd ? length - 1 : pos;
                if (at >= 0 && at < length) {
                    v.SetValueAt(at, mark);
                    model[std::size_t(at)] = mark;
                }
                break;
            }
            case 5: {
                const std::ptrdiff_t count = std::min(n, length - (atEnd ? 0 : pos));
                const std::ptrdiff_t from = atEnd ? length - count : pos;
                v.DeleteRange(from, count);
                model.erase(model.begin() + from, model.begin() + from + count);
                break;
            }
            case 6:
                if (r(10) == 0) {
                    v.DeleteAll();
                    model.clear();
                } else {
                    v.ReAllocate(length + n + std::ptrdiff_t(r(3) * kMiB));
                }
                break;
            default:
                extra(v, model, r);
                break;
        }
        if (model.size() > 4 * kMiB) {
            v.DeleteRange(0, std::ptrdiff_t(model.size() / 2));
            model.erase(model.begin(), model.begin() + std::ptrdiff_t(model.size() / 2));
        }
        ASSERT_EQ(v.Length(), std::ptrdiff_t(model.size())) << "step " << step;
        ASSERT_TRUE(Contents<T>(v) == model) << "step " << step;
    }
}

TEST(SplitVectorZeroes, InsertedZeroesReadAsZeroAfterEveryKindOfWrite) {
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        SplitVector<char> v;
        RunAgainstModel<SplitVector<char>, char>(
            v, seed, [](SplitVector<char>& sv, std::vector<char>& model, Lcg& r) {
                // Writes through a pointer handed out, as a caller may do.
                if (model.empty()) return;
                const std::ptrdiff_t pos = r(std::uint32_t(model.size()));
                const std::ptrdiff_t n =
                    std::min<std::ptrdiff_t>(r(100) + 1, std::ptrdiff_t(model.size()) - pos);
                std::fill_n(sv.RangePointer(pos, n), n, char(7));
                std::fill_n(model.begin() + pos, n, char(7));
            });
    }
}

TEST(SplitVectorZeroes, LineStartsWithRangeAdditions) {
    SplitVectorWithRangeAdd<int> v(8);
    RunAgainstModel<SplitVectorWithRangeAdd<int>, int>(
        v, 4, [](SplitVectorWithRangeAdd<int>& sv, std::vector<int>& model, Lcg& r) {
            // Adds to elements in place, as the line-start index does.
            if (model.empty()) return;
            const std::ptrdiff_t start = r(std::uint32_t(model.size()));
            const std::ptrdiff_t end =
                start + std::ptrdiff_t(r(std::uint32_t(model.size() - std::size_t(start)) + 1));
            const int delta = int(r(50)) + 1;
            sv.RangeAddDelta(start, end, delta);
            for (std::ptrdiff_t i = start; i < end; ++i) model[std::size_t(i)] += delta;
        });
}

// A document's styles as its text is loaded: zeroes appended into a buffer
// allocated for them leave its memory untouched, and so does an edit at the
// start once a screenful is styled: only what was written moves.
TEST(SplitVectorZeroes, ZeroesLeaveFreshMemoryUntouched) {
    Exposed<char> styles;
    const std::ptrdiff_t size = std::ptrdiff_t(32 * kMiB);
    styles.ReAllocate(size + size / 8);
    for (std::ptrdiff_t at = 0; at < size; at += std::ptrdiff_t(kMiB))
        styles.InsertValue(at, std::ptrdiff_t(kMiB), 0);
    ASSERT_EQ(styles.Length(), size);
    EXPECT_EQ(ResidentPages(styles.Body(), std::size_t(size)), 0u);

    for (std::ptrdiff_t at = 0; at < 5000; ++at) styles.SetValueAt(at, char(1 + at % 7));
    styles.InsertValue(0, 1, 0);
    const auto page = std::size_t(::sysconf(_SC_PAGESIZE));
    EXPECT_LE(ResidentPages(styles.Body(), std::size_t(size + size / 8)) * page, 8 * kMiB);
    EXPECT_EQ(styles.ValueAt(0), 0);
    EXPECT_EQ(styles.ValueAt(1), 1);
    EXPECT_EQ(styles.ValueAt(5000), char(1 + 4999 % 7));
    EXPECT_EQ(styles.ValueAt(5001), 0);
    EXPECT_EQ(styles.ValueAt(size), 0);
}

// Blocks are zero and usable on every path: small ones from the heap, large
// ones mapped, with huge pages offered or (as on a system without them) not.
TEST(ZeroedMemoryTest, BlocksComeZeroedWithAndWithoutHugePages) {
    const bool system = ZeroedMemory::HugePages();
    const auto restore = qScopeGuard([&] { ZeroedMemory::SetHugePagesForTests(system); });
    for (bool huge : {false, true}) {
        ZeroedMemory::SetHugePagesForTests(huge);
        for (std::size_t bytes : {std::size_t(0), std::size_t(100), ZeroedMemory::mapFrom - 1,
                                  ZeroedMemory::mapFrom, 2 * kMiB, 5 * kMiB + 123}) {
            SCOPED_TRACE(testing::Message() << "huge " << huge << ", " << bytes << " bytes");
            auto* block = static_cast<unsigned char*>(ZeroedMemory::Allocate(bytes));
            ASSERT_NE(block, nullptr);
            EXPECT_TRUE(std::all_of(block, block + bytes, [](unsigned char c) { return c == 0; }));
            std::fill_n(block, bytes, 0xA5);
            EXPECT_TRUE(bytes == 0 || block[bytes - 1] == 0xA5);
            // Aligned, so that each whole 2 MiB can be one huge page.
            if (huge && bytes >= 2 * kMiB) {
                EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % (2 * kMiB), 0u);
            }
            ZeroedMemory::Free(block, bytes);
        }
    }
    ZeroedMemory::Free(nullptr, 0);
}

// Prefaulting makes memory resident without changing a byte of it, inside
// the range only, on a block of our own as on memory from elsewhere.
TEST(ZeroedMemoryTest, PrefaultKeepsEveryByte) {
    const std::size_t bytes = 40 * kMiB + 123;
    auto* block = static_cast<unsigned char*>(ZeroedMemory::Allocate(bytes));
    const auto free = qScopeGuard([&] { ZeroedMemory::Free(block, bytes); });
    std::fill_n(block + kMiB, 100, 0x5A);
    ZeroedMemory::Prefault(block, bytes);
#if defined(MADV_POPULATE_WRITE)
    const auto page = std::size_t(::sysconf(_SC_PAGESIZE));
    // Where the kernel can (Linux 5.14 on), every whole page is in.
    if (ResidentPages(block + 2 * kMiB, page) == 1) {
        EXPECT_EQ(ResidentPages(block, bytes / page * page), bytes / page);
    }
#endif
    for (std::size_t i = 0; i < bytes; ++i) {
        const unsigned char want = i >= kMiB && i < kMiB + 100 ? 0x5A : 0;
        ASSERT_EQ(block[i], want) << "byte " << i;
    }

    // Heap memory with neighbours: an unaligned range of it stays as it was.
    std::vector<unsigned char> heap(3 * kMiB);
    for (std::size_t i = 0; i < heap.size(); ++i) heap[i] = static_cast<unsigned char>(i * 7);
    const std::vector<unsigned char> copy = heap;
    ZeroedMemory::Prefault(heap.data() + 1001, heap.size() - 2002);
    EXPECT_TRUE(heap == copy);
}

TEST(ZeroedMemoryTest, ImpossibleSizesThrowBadAlloc) {
    Scintilla::ZeroedAllocator<int> allocator;
    EXPECT_THROW(allocator.allocate(std::size_t(-1) / 2), std::bad_alloc);
    EXPECT_THROW(ZeroedMemory::Allocate(std::size_t(1) << 62), std::bad_alloc);
}

// Line starts where text arrives in pieces, as a file is loaded: every kind
// of line break, a CR LF split between two pieces, lines shorter and longer
// than the eight bytes the scan takes at once, non-ASCII and NUL bytes.
TEST(ControlLineIndex, LineStartsOfAppendedPieces) {
    std::string text;
    Lcg r{7};
    const char* const breaks[] = {"\n", "\r\n", "\r", "\r\n\r\n", "\n\r"};
    const std::string fill[] = {"a", "x\xC3\xA4y", "\t", std::string(1, '\0'), "0123456789"};
    for (int line = 0; line < 3000; ++line) {
        const std::uint32_t length = r(3) == 0 ? r(40) : r(9);
        for (std::uint32_t i = 0; i < length; ++i) text += i % 11 == 10 ? fill[r(5)] : "b";
        text += breaks[r(5)];
    }
    // Where a line starts: after LF, and after CR not followed by LF.
    std::vector<long> expected{0};
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
            expected.push_back(long(i + 1));
    }
    for (std::size_t piece : {std::size_t(1), std::size_t(7), std::size_t(64), text.size()}) {
        SCOPED_TRACE(testing::Message() << "pieces of " << piece);
        QsciScintilla control;
        control.SendScintilla(QsciScintilla::SCI_ALLOCATE, static_cast<unsigned long>(text.size()));
        // Split CR LF pairs on purpose, too.
        for (std::size_t at = 0; at < text.size(); at += piece) {
            const std::size_t n = std::min(piece, text.size() - at);
            control.SendScintilla(QsciScintilla::SCI_APPENDTEXT, static_cast<unsigned long>(n),
                                  text.data() + at);
        }
        ASSERT_EQ(control.SendScintilla(QsciScintilla::SCI_GETLINECOUNT), long(expected.size()));
        for (std::size_t line = 0; line < expected.size(); ++line)
            ASSERT_EQ(control.SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE,
                                            static_cast<unsigned long>(line)),
                      expected[line])
                << "line " << line;
    }
}

// A file larger than memory: the room for its text cannot be had, and reading
// it fails at once with the German reason instead of reading terabytes.
TEST(ControlBufferMemory, AFileLargerThanMemoryIsRefused) {
    QFile policy(QStringLiteral("/proc/sys/vm/overcommit_memory"));
    if (policy.open(QIODevice::ReadOnly) && policy.readAll().trimmed() == "1")
        GTEST_SKIP() << "the kernel grants any mapping here";
    QTemporaryDir dir;
    QFile huge(dir.filePath(QStringLiteral("huge.sql")));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // Sparse: it takes no room on the disk.
    if (!huge.resize(qint64(1) << 42)) GTEST_SKIP() << "no sparse file of 4 TiB here";
    huge.close();
    try {
        platform::EditorControl::ReadDocument(huge.fileName());
        FAIL() << "a file of 4 TiB was read";
    } catch (const platform::FileError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Nicht genügend Arbeitsspeicher")))
            << e.message().toStdString();
    }
}

}  // namespace
