#!/usr/bin/env python3
"""Prints one table over the results that bench/run-all.sh collected.

Each row: what was measured, our figure, the peer measured in the same run,
its figure, and the ratio (above 1: ours is better).
"""
import json
import os
import re
import sys

rows = []


def load(results, name):
    path = os.path.join(results, name + ".json")
    if not os.path.exists(path):
        return {}
    try:
        with open(path) as f:
            data = json.load(f)
    except (OSError, ValueError):
        return {}
    out = {}
    for b in data.get("benchmarks", []):
        if b.get("run_type", "iteration") != "iteration":
            continue
        base = b["name"].split("/min_time")[0].split("/iterations")[0].split("/real_time")[0]
        out[base] = b
    return out


def matching(b, pattern):
    """The benchmarks whose name matches `pattern`, each with its match."""
    for name, value in b.items():
        m = re.match(pattern, name)
        if m:
            yield m, value


def first_named(b, prefix):
    """The first benchmark whose name starts with `prefix`, or None."""
    return next((v for name, v in b.items() if name.startswith(prefix)), None)


def ms(b):
    factor = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b.get("time_unit", "ns")]
    return b["real_time"] * factor


def add(group, case, ours, ours_unit, peer_name, peer, better_is_lower, note=""):
    if ours is None:
        return
    if peer is None or peer == 0 or ours == 0:
        ratio = None
    else:
        ratio = peer / ours if better_is_lower else ours / peer
    rows.append((group, case, ours, ours_unit, peer_name, peer, ratio, note))


def highlighters(results):
    b = load(results, "highlighters")
    for m, walk in matching(b, r"TokenWalk/(\w+)$"):
        lang = m.group(1)
        peer = b.get("ByteClassWalk/" + lang)
        add("token walk", lang, walk.get("bytes_per_second", 0) / 1e6, "MB/s", "byte-class walk",
            peer and peer.get("bytes_per_second", 0) / 1e6, False)


def colouring(results):
    path = os.path.join(results, "colouring.txt")
    if not os.path.exists(path):
        return
    for line in open(path):
        parts = line.split()
        if len(parts) == 5 and re.match(r"^[a-z]+$", parts[0]) and parts[0] != "lang":
            peer = None if parts[3] == "-" else float(parts[3])
            add("colouring", parts[0], float(parts[2]), "MB/s",
                "QScintilla lexer" if peer else "(no lexer)", peer, False)


def regex(results):
    b = load(results, "regex")
    for m, ours in matching(b, r"ours/(\w+)"):
        pat = m.group(1)
        pcre = first_named(b, "pcre2/" + pat + "/")
        std = first_named(b, "std/" + pat + "/")
        add("regex", pat, ms(ours), "ms", "PCRE2 interpreter", pcre and ms(pcre), True)
        add("regex", pat, ms(ours), "ms", "std::regex", std and ms(std), True)


def paired(results, name, group, ours_re, peer_fmt, peer_label, case_fmt="{}"):
    b = load(results, name)
    for m, ours in matching(b, ours_re):
        peer = b.get(peer_fmt.format(*m.groups()))
        note = ""
        if "peak_MB" in ours:
            note = "peak %.0f MB" % ours["peak_MB"]
            if "peak_x_file" in ours:
                note += " = %.2fx file" % ours["peak_x_file"]
            if peer and "peak_MB" in peer:
                note += " (peer %.0f MB)" % peer["peak_MB"]
        if "first_key_ms" in ours:
            note += ", first key %.0f ms" % ours["first_key_ms"]
            if peer and "first_key_ms" in peer:
                note += " (peer %.0f ms)" % peer["first_key_ms"]
        if "slowest_scroll_ms" in ours:
            note += ", slowest scroll %.0f ms" % ours["slowest_scroll_ms"]
        add(group, case_fmt.format(m.group(1)), ms(ours), "ms", peer_label, peer and ms(peer), True, note)


def longline(results):
    b = load(results, "longline")
    for m, ours in matching(b, r"BM_Quillpad_(Line\w+)$"):
        peer = b.get("BM_BareQScintilla_" + m.group(1)) or {}
        for phase in ("open", "move", "type", "delete", "paste", "select", "scroll", "undo"):
            k = phase + "_ms"
            if k in ours:
                add("long line", "%s %s, longest gap" % (m.group(1)[4:], phase), ours[k], "ms",
                    "bare QScintilla", peer.get(k), True)


def markall(results):
    b = load(results, "markall")
    window, engine, pcre = (b.get(k) for k in ("MarkAllInWindow", "EngineFindAll", "Pcre2FindAll"))
    if window:
        add("mark all", "2 MB, 100k matches, window", ms(window), "ms", "PCRE2 JIT, engine only",
            pcre and ms(pcre), True)
    if engine:
        add("mark all", "2 MB, 100k matches, engine", ms(engine), "ms", "PCRE2 JIT", pcre and ms(pcre), True)


def search(results):
    path = os.path.join(results, "search.txt")
    if not os.path.exists(path):
        return
    text = open(path).read()
    peers = [(m.group(1).strip(), float(m.group(2)) * 1e3)
             for m in re.finditer(r"^peer (.+?)\s*:\s*([\d.]+)\s*s", text, re.M)]
    for m in re.finditer(r"^(extended search[^:\n]*):\s*([\d.]+)\s*s(.*)$", text, re.M | re.I):
        gap = re.search(r"longest gap ([\d.]+)\s*ms", m.group(3))
        note = ("window gap %s ms" % gap.group(1)) if gap else ""
        for name, peer_ms in peers or [("(no peer ran)", None)]:
            add("extended search", m.group(1).strip(), float(m.group(2)) * 1e3, "ms", name,
                peer_ms, True, note)


def plugins(results):
    b = load(results, "plugins")
    for mib in ("1", "20"):
        host, inproc, window = (b.get(k + "/" + mib) for k in ("Call/host", "Call/inprocess", "Window"))
        note = ""
        if host and "host_cpu_ms" in host:
            note = "CPU: caller %.1f ms, host %.1f ms" % (host["caller_cpu_ms"], host["host_cpu_ms"])
        if host:
            add("plug-in", "Großbuchstaben %s MiB, host" % mib, ms(host), "ms", "in-process call",
                inproc and ms(inproc), True, note)
        if window:
            add("plug-in", "Großbuchstaben %s MiB, window" % mib, ms(window), "ms", "in-process call",
                inproc and ms(inproc), True, "end to end")
    setup, setup_none = b.get("WindowSetUp/dlls/1"), b.get("WindowSetUp/nodlls/0")
    if setup:
        add("plug-in", "window set-up, 3 DLLs", ms(setup), "ms", "no DLLs to scan",
            setup_none and ms(setup_none), True)
    describe, describe_in = b.get("Describe/host"), b.get("Describe/inprocess")
    if describe:
        add("plug-in", "describe 3 DLLs, host", ms(describe), "ms", "in-process",
            describe_in and ms(describe_in), True)


def main():
    results = sys.argv[1] if len(sys.argv) > 1 else "build-bench/results"
    highlighters(results)
    colouring(results)
    regex(results)
    paired(results, "startup", "start-up", r"BM_Quillpad/(\d+)$", "BM_BareQScintilla/{}", "bare QScintilla",
           "{} MB file to first paint")
    paired(results, "open", "open file", r"BM_Quillpad_(\w+)$", "BM_BareQScintilla_{}", "bare QScintilla")
    longline(results)
    markall(results)
    search(results)
    plugins(results)
    print("%-16s %-28s %12s %-6s %-24s %12s %8s  %s" % ("benchmark", "case", "ours", "", "peer", "peer", "ratio", "note"))
    for group, case, ours, unit, peer_name, peer, ratio, note in rows:
        print("%-16s %-28s %12.2f %-6s %-24s %12s %8s  %s" % (
            group, case[:28], ours, unit, peer_name,
            "%.2f" % peer if peer is not None else "-",
            "%.2fx" % ratio if ratio is not None else "-", note))


if __name__ == "__main__":
    main()
