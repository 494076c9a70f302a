// Start optimisations computed after compilation, and the side table the matcher uses for
// loops built from branches.
#include <cstring>

#include "regex/engine_impl.h"

namespace rx {
namespace {

// Derives from a finished program the facts that let a search pass over hopeless start positions,
// and records where loops built from branches end. ComputeStartOptimisations resets the old
// results and runs AnalyseLoops, whose fast-repeat marks it needs later. It then walks the nodes
// to collect possible first characters, and last looks for literals and a leading repeat. The
// program bytes are only read; results go into other fields of the same CompiledProgram.
// IsCountable names the operand kinds whose repeat may serve as a leading run.
bool IsCountable(uint8_t op) {
    switch (op) {
        case OpAnyChar:
        case OpLiteral:
        case OpLiteralCI:
        case OpDigit:
        case OpNotDigit:
        case OpTinySet:
        case OpTinySetNot:
        case OpFullSet:
            return true;
        default:
            return false;
    }
}

// For each OpBack node the loop it closes, and the ".*" / ".+" repeats the matcher runs
// without backtracking through each character.
void AnalyseLoops(CompiledProgram& prog) {
    const uint8_t* p = prog.Data();
    const int32_t size = int32_t(prog.bytes.size());
    auto next = [&](int32_t node) { return NextNode(p, node); };
    std::vector<uint32_t>& annot = prog.annot;
    // There is one entry for each program byte, indexed by node offset, and 0 means nothing is
    // noted. Starting afresh drops the notes of an earlier run.
    annot.assign(size_t(size), 0);
    prog.branchLoopExit.clear();
    // Byte 0 holds the magic number, so nodes begin at 1. The walk goes by node size and not by
    // links, so it also reaches nodes nested in branches.
    for (int32_t node = 1; node + kHeader <= size; node += NodeSize(p, node)) {
        if (p[node] != OpBack) continue;
        // The link of an OpBack node leads back to the head of its loop, and the head's opcode
        // tells the two loop shapes apart.
        const int32_t target = next(node);
        if (target <= 0) continue;
        int32_t exitNode = -1;
        if (p[target] == OpBranch) {  // x*: the head is the first branch
            // The layout is branch, x, back, then a second branch that leaves the loop. The exit
            // is the node inside that second branch, one header further on.
            const int32_t second = next(target);
            if (second > 0) exitNode = second + kHeader;
            // The body qualifies only if it is a single OpAnyButSeparator leading straight to the
            // OpBack; a longer body gets no mark.
            if (p[target + kHeader] == OpAnyButSeparator && next(target + kHeader) == node)
                annot[size_t(target)] |= CompiledProgram::kFastRepeat;
        } else if (node >= 1 + kHeader && p[node - kHeader] == OpBranch) {  // x+
            const int32_t first = node - kHeader;
            const int32_t second = next(first);
            if (second > 0) exitNode = second + kHeader;
            // Here the mark goes on x itself, because a "+" loop begins with its body and not with
            // a branch.
            if (p[target] == OpAnyButSeparator && next(target) == first)
                annot[size_t(target)] |= CompiledProgram::kFastRepeat;
        }
        if (exitNode < 0) continue;
        prog.branchLoopExit.push_back(exitNode);
        // The size after the push is a 1-based number, which keeps 0 free for "no loop". The
        // second loop found gets 2 and its exit is branchLoopExit[1].
        annot[size_t(node)] = uint32_t(prog.branchLoopExit.size());
    }
}

}  // namespace

// Fills the search hints in prog from its bytes. The method returns early in several cases, so the
// hints are first reset to "none". runMinimum, runIsAnyButSeparator and runTable are not reset and
// mean something only when leadingRunNode is set.
void ComputeStartOptimisations(CompiledProgram& prog, const Settings& settings, bool leadingRepeat,
                               TRegexEngine& owner) {
    const uint8_t* p = prog.Data();
    const int32_t size = int32_t(prog.bytes.size());
    auto next = [&](int32_t node) { return NextNode(p, node); };
    const uint8_t* flipTable = settings.flipTable;
    auto& startCharSet = prog.startCharSet;
    auto& startLiteralChar = prog.startLiteralChar;
    auto& anchoredAtStart = prog.anchoredAtStart;
    auto& requiredLiteralOffset = prog.requiredLiteralOffset;
    auto& requiredLiteralLength = prog.requiredLiteralLength;
    auto& leadingLiteralOffset = prog.leadingLiteralOffset;
    auto& leadingLiteralLength = prog.leadingLiteralLength;
    auto& leadingRunNode = prog.leadingRunNode;
    auto& runLiteralOffset = prog.runLiteralOffset;
    auto& runLiteralLength = prog.runLiteralLength;
    auto& runMinimum = prog.runMinimum;
    auto& runIsAnyButSeparator = prog.runIsAnyButSeparator;
    auto& prefixLiterals = prog.prefixLiterals;
    auto& startTable = prog.startTable;
    auto& startSetCount = prog.startSetCount;
    auto& startMembers = prog.startMembers;
    auto& runTable = prog.runTable;
    using PrefixLiteral = CompiledProgram::PrefixLiteral;

    startCharSet.fill(0);
    startLiteralChar = 0;
    anchoredAtStart = false;
    requiredLiteralOffset = -1;
    requiredLiteralLength = 0;
    leadingLiteralOffset = -1;
    leadingLiteralLength = 0;
    leadingRunNode = -1;
    runLiteralOffset = -1;
    runLiteralLength = 0;
    prefixLiterals.clear();

    AnalyseLoops(prog);

    // Characters that some path can consume first. Each node adds the same whatever the path
    // that reaches it, so every node is visited once; loops built from branches cannot send
    // the walk round in circles.
    uint8_t* set = startCharSet.data();
    std::vector<uint8_t> visited(size_t(size), 0);
    // The braces make a list holding the one value 1, the first node. Further starting points are
    // added as the walk finds alternatives.
    std::vector<int32_t> work{1};
    auto addAll = [&] { std::memset(set, 0xFF, 32); };
    while (!work.empty()) {
        int32_t node = work.back();
        work.pop_back();
        // A missing link comes back as a value that is not positive and ends this path, as does a
        // node seen before.
        while (node > 0 && node < size && !visited[size_t(node)]) {
            visited[size_t(node)] = 1;
            const uint8_t op = p[node];
            const int32_t nx = next(node);
            bool cont = false;
            switch (op) {
                case OpEnd:
                    break;
                case OpInputStart:
                case OpInputEnd:
                case OpBack:
                case OpEmpty:
                case OpComment:
                case OpLineStart:
                case OpLineEnd:
                case OpWordBoundary:
                case OpNotWordBoundary:
                // Groups 1 to 14 have their own open and close opcodes. Case ranges are a GCC and
                // Clang extension.
                case OpOpenBase + 1 ... OpOpenBase + 14:
                case OpCloseBase + 1 ... OpCloseBase + 14:
                    // These nodes consume nothing, so the first character comes from whatever
                    // follows them.
                    cont = true;
                    break;
                case OpAnyChar:
                case OpAnyButSeparator:
                case OpBackRef:
                case OpBackRefCI:
                    // What a back reference stands for is known only during a search. For
                    // OpAnyButSeparator the separators are included as well, which makes the set
                    // wider but loses no possible start.
                    addAll();
                    break;
                case OpLiteral:
                    BitSet(set, Operands(p, node)[0]);
                    break;
                case OpLiteralCI:
                    BitSet(set, Operands(p, node)[0]);
                    // Both cases are entered, using the engine's own flip table, so that a custom
                    // flip function is respected.
                    BitSet(set, flipTable[Operands(p, node)[0]]);
                    break;
                case OpDigit:
                    for (int c = '0'; c <= '9'; ++c) BitSet(set, uint8_t(c));
                    break;
                case OpNotDigit:
                    for (int c = 0; c < 256; ++c)
                        if (c < '0' || c > '9') BitSet(set, uint8_t(c));
                    break;
                case OpTinySet:
                    for (int k = 0; k < 3; ++k) BitSet(set, Operands(p, node)[k]);
                    break;
                case OpTinySetNot:
                    for (int c = 0; c < 256; ++c)
                        if (c != Operands(p, node)[0] && c != Operands(p, node)[1] &&
                            c != Operands(p, node)[2])
                            BitSet(set, uint8_t(c));
                    break;
                case OpFullSet:
                    for (int k = 0; k < 32; ++k) set[k] |= Operands(p, node)[k];
                    break;
                case OpBranch:
                    // A branch without a sibling is no choice, so the walk steps into it directly.
                    // The continue skips the link handling below the switch.
                    if (nx < 0 || p[nx] != OpBranch) {
                        node = node + kHeader;
                        continue;
                    }
                    // Queues the inside of each alternative in the chain, since a match may begin
                    // with the first character of any of them.
                    for (int32_t b = node; b >= 0 && p[b] == OpBranch; b = next(b))
                        work.push_back(b + kHeader);
                    break;
                case OpStar:
                case OpStarNonGreedy:
                    work.push_back(node + kHeader);
                    // Zero repeats are allowed, so what follows the repeat can also come first.
                    // For OpPlus only the operand can.
                    cont = true;
                    break;
                case OpPlus:
                case OpPlusNonGreedy:
                    work.push_back(node + kHeader);
                    break;
                case OpBraces:
                case OpBracesNonGreedy:
                    work.push_back(node + kBracesHeader);
                    // A repeat such as {0,3} may be skipped and lets the walk go on behind it;
                    // {2,3} does not.
                    cont = RepeatMin(p, node) <= 0;
                    break;
                case OpLoopEntry:
                    work.push_back(nx);
                    break;
                case OpLoop:
                case OpLoopNonGreedy:
                    work.push_back(LoopBody(p, node));
                    // The loop node is reached through its entry. With a minimum of 0 the body may
                    // be left out, so the node behind the loop is queued too.
                    if (RepeatMin(p, node) == 0) work.push_back(nx);
                    break;
                default:
                    // An opcode without a case ends here with an error, so a new opcode needs a
                    // case in this switch.
                    owner.RaiseError(TRegexEngine::ErrMemoryCorruption);
            }
            if (!cont) break;
            node = nx;
        }
    }

    startSetCount = 0;
    for (int c = 0; c < 256; ++c) {
        // Character 0 is left out because subjects are cut at their first NUL and cannot contain
        // it.
        startTable[c] = BitTest(set, uint8_t(c)) && c != 0;
        if (startTable[c]) {
            // Keeps the first two members but counts all of them. A case-insensitive "a" gives the
            // members "A" and "a" and the count 2 with the default flip.
            if (startSetCount < 2) startMembers[startSetCount] = uint8_t(c);
            ++startSetCount;
        }
    }

    // Literals one of which every match begins with.
    auto collect = [&](int32_t branch) {
        std::vector<PrefixLiteral> lits;
        for (int32_t b = branch; b > 0 && p[b] == OpBranch; b = next(b)) {
            const int32_t n = b + kHeader;
            // One alternative that does not begin with a non-empty literal makes the whole list
            // useless, so the lambda returns without storing anything. The same happens at a ninth
            // alternative. For foo|bar the list gets two entries.
            if ((p[n] != OpLiteral && p[n] != OpLiteralCI) || Operands(p, n)[0] == 0 ||
                lits.size() >= 8)
                return;
            // Stores the offset of the text within the program bytes, together with whether case
            // is to be ignored.
            lits.push_back({n + kHeader, p[n] == OpLiteralCI});
        }
        prefixLiterals = std::move(lits);
    };

    const int32_t firstNext = next(1);
    // The first branch links to OpEnd only when it is the sole alternative. Otherwise no single
    // literal or leading repeat holds for all matches, and the prefix list is all that can be
    // gained.
    if (firstNext < 0 || p[firstNext] != OpEnd) {  // more than one top-level alternative
        collect(1);
        return;
    }
    const int32_t first = 1 + kHeader;
    // The link of an opening group leads to its first branch, so (foo|bar)x yields the same two
    // prefixes as foo|bar.
    if (p[first] >= OpOpenBase + 1 && p[first] <= OpOpenBase + 14) collect(next(first));
    if (p[first] == OpLiteral) {
        startLiteralChar = Operands(p, first)[0];
        leadingLiteralOffset = first + kHeader;
        leadingLiteralLength = uint32_t(LiteralLength(p, first));
    } else if (p[first] == OpInputStart) {
        anchoredAtStart = true;
    }
    if (leadingRepeat) {
        int32_t best = -1;
        size_t bestLen = 0;
        // Follows the links of the top level and does not enter alternatives or repeat operands,
        // whose literals a match might not contain.
        for (int32_t scan = first; scan > 0; scan = next(scan)) {
            if (p[scan] != OpLiteral) continue;
            const size_t l = LiteralLength(p, scan);
            // An empty literal (from \x00) is contained in everything.
            if (l > 0 && l >= bestLen) {
                best = scan + kHeader;
                bestLen = l;
            }
        }
        requiredLiteralOffset = best;
        requiredLiteralLength = uint32_t(bestLen);
    }
    // A failed attempt behind a leading unbounded repeat of one character class has also tried
    // every later start inside the run the repeat covered.
    switch (p[first]) {
        case OpStar:
        case OpPlus:
        case OpStarNonGreedy:
        case OpPlusNonGreedy:
            // Only operands that IsCountable accepts qualify, because the run is described by a
            // table of single characters.
            if (IsCountable(p[RepeatOperand(p, first)])) leadingRunNode = first;
            break;
        case OpBranch:
        case OpAnyButSeparator:
            // Reads the marks left by AnalyseLoops: on the branch for ".*" and on the operand
            // itself for ".+".
            if (prog.annot[size_t(first)] & CompiledProgram::kFastRepeat) leadingRunNode = first;
            break;
        case OpLiteralCI:
            // Either case may begin the match, so the literal is stored as a prefix that ignores
            // case and startLiteralChar stays 0.
            if (Operands(p, first)[0] != 0) prefixLiterals = {{first + kHeader, true}};
            break;
        default:
            break;
    }
    if (leadingRunNode < 0) return;
    // The continuation after the leading repeat, past nodes that test nothing.
    int32_t cont;
    const uint8_t lop = p[leadingRunNode];
    runIsAnyButSeparator = lop == OpBranch || lop == OpAnyButSeparator;
    if (lop == OpBranch) {
        cont = next(leadingRunNode);  // the second branch; its operand follows the repeat
        cont = cont < 0 ? -1 : cont + kHeader;
        runMinimum = 0;
    } else if (lop == OpAnyButSeparator) {
        // Two links are needed here: from the operand to the first branch, then to the second,
        // whose inside follows the repeat. A missing link is carried along as -1.
        cont = next(leadingRunNode);
        cont = cont < 0 ? -1 : next(cont);
        cont = cont < 0 ? -1 : cont + kHeader;
        runMinimum = 1;
    } else {
        cont = next(leadingRunNode);
        runMinimum = (lop == OpPlus || lop == OpPlusNonGreedy) ? 1 : 0;
        const int32_t operand = leadingRunNode + kHeader;
        const uint8_t* arg = p + operand + kHeader;
        // Turns the operand into a lookup table by character. For \d+ the entries 48 to 57 become
        // true and runMinimum is 1. The ".*" and ".+" forms do not fill it and are told apart by
        // runIsAnyButSeparator.
        for (int c = 0; c < 256; ++c) {
            bool in = false;
            switch (p[operand]) {
                case OpAnyChar:
                    in = true;
                    break;
                case OpLiteral:
                    in = c == arg[0];
                    break;
                case OpLiteralCI:
                    in = c == arg[0] || c == flipTable[arg[0]];
                    break;
                case OpDigit:
                    in = c >= '0' && c <= '9';
                    break;
                case OpNotDigit:
                    in = !(c >= '0' && c <= '9');
                    break;
                case OpTinySet:
                    in = c == arg[0] || c == arg[1] || c == arg[2];
                    break;
                case OpTinySetNot:
                    in = c != arg[0] && c != arg[1] && c != arg[2];
                    break;
                case OpFullSet:
                    in = BitTest(arg, uint8_t(c));
                    break;
                default:
                    break;
            }
            runTable[c] = in && c != 0;
        }
    }
    // Steps over at most 16 empty or comment nodes to find the literal right behind the run. For
    // \d+px that is "px" with length 2. Another kind of node ends the search and leaves
    // runLiteralOffset at -1.
    for (int guard = 0; cont > 0 && guard < 16; ++guard) {
        if (p[cont] == OpLiteral) {
            const size_t l = LiteralLength(p, cont);
            if (l > 0) {
                runLiteralOffset = cont + kHeader;
                runLiteralLength = uint32_t(l);
            }
            break;
        }
        if (p[cont] != OpEmpty && p[cont] != OpComment) break;
        cont = next(cont);
    }
}

}  // namespace rx
