/*
 * Measures, names and prints the nodes of a compiled program. Dump walks the buffer from front to
 * back, checks that each node fits, prints its name and operands, and steps on by NodeSize, so the
 * listing follows buffer order and not the next offsets. The appending helpers write into Dump's
 * output string and keep no state of their own.
 */
#include "regex/program.h"

#include <cstdio>

namespace rx {

// Reads the operands only for literals, whose size depends on their text, so a literal must have
// its NUL inside the buffer before this is called.
int32_t NodeSize(const uint8_t* p, int32_t node) {
    switch (p[node]) {
        case OpLiteral:
        case OpLiteralCI: {
            const int32_t l = int32_t(LiteralLength(p, node));
            // "abc" takes 5 + 3 + 1 = 9 bytes; an escaped NUL has length 0 but is stored as two
            // NULs, so it takes 5 + 2 = 7.
            return kHeader + (l == 0 ? 2 : l + 1);
        }
        case OpBraces:
        case OpBracesNonGreedy:
            // The repeated node is not counted, as it is a node of its own and gets its own line
            // in the listing.
            return kBracesHeader;
        case OpLoop:
        case OpLoopNonGreedy:
            return kLoopSize;
        case OpTinySet:
        case OpTinySetNot:
            return kTinySetSize;
        case OpFullSet:
            return kFullSetSize;
        case OpBackRef:
        case OpBackRefCI:
            return kBackRefSize;
        default:
            // Unknown opcodes also end here, so the result does not prove that the byte is an
            // opcode.
            return kHeader;
    }
}

const char* OpcodeName(uint8_t op) {
    // Group opcodes span two ranges, with the group number added to a base, so they are tested
    // before the switch.
    if (IsOpen(op)) return "Open";
    if (IsClose(op)) return "Close";
    switch (op) {
        case OpEnd:
            return "End";
        case OpInputStart:
            return "InputStart";
        case OpInputEnd:
            return "InputEnd";
        case OpAnyChar:
            return "AnyChar";
        case OpBranch:
            return "Branch";
        case OpBack:
            return "Back";
        case OpLiteral:
            return "Literal";
        case OpEmpty:
            return "Empty";
        case OpStar:
            return "Star";
        case OpPlus:
            return "Plus";
        case OpDigit:
            return "Digit";
        case OpNotDigit:
            return "NotDigit";
        case OpBraces:
            return "Braces";
        case OpComment:
            return "Comment";
        case OpLiteralCI:
            return "LiteralCI";
        case OpLoopEntry:
            return "LoopEntry";
        case OpLoop:
            return "Loop";
        case OpTinySet:
            return "TinySet";
        case OpTinySetNot:
            return "TinySetNot";
        case OpFullSet:
            return "FullSet";
        case OpBackRef:
            return "BackRef";
        case OpBackRefCI:
            return "BackRefCI";
        case OpStarNonGreedy:
            return "StarNonGreedy";
        case OpPlusNonGreedy:
            return "PlusNonGreedy";
        case OpBracesNonGreedy:
            return "BracesNonGreedy";
        case OpLoopNonGreedy:
            return "LoopNonGreedy";
        case OpLineStart:
            return "LineStart";
        case OpLineEnd:
            return "LineEnd";
        case OpAnyButSeparator:
            return "AnyButSeparator";
        case OpWordBoundary:
            return "WordBoundary";
        case OpNotWordBoundary:
            return "NotWordBoundary";
        default:
            return "?";
    }
}

namespace {

// One character of a listed text or set: printable ASCII as itself, the rest as \xNN.
void AppendChar(std::string& out, uint8_t c, const char* escaped) {
    if (c >= 0x20 && c < 0x7F && !std::strchr(escaped, c)) {
        out += char(c);
    } else if (c >= 0x20 && c < 0x7F) {
        out += '\\';
        out += char(c);
    } else {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\x%02X", c);
        out += buf;
    }
}

void AppendBound(std::string& out, int32_t min, int32_t max) {
    out += " {";
    out += std::to_string(min);
    out += ',';
    // Braces and Loop mark "unbounded" with different values; both leave the maximum blank, as in
    // {2,}.
    if (max != kInfinite && max != kLoopInfinite) out += std::to_string(max);
    out += "}";
}

// The members of a bitmap as a class, runs of three or more as ranges.
void AppendBitmap(std::string& out, const uint8_t* set) {
    out += " [";
    // The counter is an int because it must reach 256 to end the loop; a uint8_t would wrap to 0.
    for (int c = 0; c < 256;) {
        if (!BitTest(set, uint8_t(c))) {
            ++c;
            continue;
        }
        int e = c;
        while (e + 1 < 256 && BitTest(set, uint8_t(e + 1))) ++e;
        AppendChar(out, uint8_t(c), "]\\-^");
        // With a, b and c set, c is 97 and e is 99, giving a-c; with only a and b, the difference
        // is 1 and both are written without a dash.
        if (e - c >= 2) out += '-';
        if (e > c) AppendChar(out, uint8_t(e), "]\\-^");
        c = e + 1;
    }
    out += ']';
}

}  // namespace

std::string Dump(const uint8_t* p, size_t size) {
    std::string out;
    if (size == 0 || p[0] != kProgramMagic) return "    0  not a program\n";
    const int32_t end = int32_t(size);
    // Node offsets count from the magic byte at 0, so the first node is at 1.
    for (int32_t node = 1; node < end;) {
        char head[24];
        std::snprintf(head, sizeof head, "%5d  ", node);
        out += head;
        // The tests below depend on their order: the header must fit before the remaining length
        // is computed, or it would go negative and turn into a huge size_t, and NodeSize comes
        // last because it runs strlen on literals.
        const bool literal = p[node] == OpLiteral || p[node] == OpLiteralCI;
        // A literal's text must end inside the program before its length can be read.
        if (node + kHeader > end ||
            (literal && !std::memchr(p + node + kHeader, 0, size_t(end - node - kHeader))) ||
            node + NodeSize(p, node) > end) {
            out += "truncated\n";
            break;
        }
        const uint8_t op = p[node];
        out += OpcodeName(op);
        const uint8_t* arg = Operands(p, node);
        switch (op) {
            case OpLiteral:
            case OpLiteralCI: {
                out += " \"";
                const size_t l = LiteralLength(p, node);
                if (l == 0) out += "\\x00";
                for (size_t i = 0; i < l; ++i) AppendChar(out, arg[i], "\"\\");
                out += '"';
                break;
            }
            case OpTinySet:
            case OpTinySetNot:
                out += " \"";
                for (int i = 0; i < 3; ++i) AppendChar(out, arg[i], "\"\\");
                out += '"';
                break;
            case OpFullSet:
                AppendBitmap(out, arg);
                break;
            case OpBackRef:
            case OpBackRefCI:
                out += " \\";
                out += std::to_string(arg[0]);
                break;
            case OpBraces:
            case OpBracesNonGreedy:
                AppendBound(out, RepeatMin(p, node), RepeatMax(p, node));
                break;
            case OpLoop:
            case OpLoopNonGreedy:
                AppendBound(out, RepeatMin(p, node), RepeatMax(p, node));
                out += " body ";  // offsets of a damaged program may point anywhere
                out += std::to_string(int64_t(node) + ReadI32(arg + 8));
                break;
            default:
                if (IsOpen(op) || IsClose(op)) {
                    out += ' ';
                    // Opcode 42 is 39 + 3, so it prints as group 3.
                    out += std::to_string(IsOpen(op) ? op - OpOpenBase : op - OpCloseBase);
                }
                break;
        }
        if (NextOffset(p, node) != 0) {
            out += " -> ";
            // Widened to 64 bits before adding, since a damaged offset could overflow an int32_t.
            out += std::to_string(int64_t(node) + NextOffset(p, node));
        }
        out += '\n';
        if (OpcodeName(op)[0] == '?') break;  // the rest cannot be laid out
        // NodeSize is at least the 5 header bytes, so the walk moves forward even when next
        // offsets point backwards.
        node += NodeSize(p, node);
    }
    return out;
}

}  // namespace rx
