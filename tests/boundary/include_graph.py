#!/usr/bin/env python3
"""The include graph of the tree, checked for what the layout promises:
no include loop inside platform/ (a header and its .cpp count as one module;
a .cpp reaching into platform/internal/ or platform/core/ is the layer
below, not a loop), and
nothing in the core platform library that only one backend uses.

usage: include_graph.py SOURCE_DIR [--show]
  --show  also print each platform module with the modules it includes
Exits 1 with the findings, 0 when there are none.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SOURCES = (".h", ".cpp")
BACKENDS = "platform/backends/"
# The layers below the platform's services: a .cpp reaching into them is no loop.
BELOW = ("platform/internal/", "platform/core/")


def modules(root):
    """Module (a path without its ending) -> the project headers it includes."""
    graph = {}
    for folder, _, files in os.walk(root):
        rel = os.path.relpath(folder, root)
        if rel.split(os.sep)[0].startswith(("build", ".")):
            continue
        for name in files:
            if not name.endswith(SOURCES):
                continue
            path = os.path.normpath(os.path.join(rel, name))
            with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                text = f.read()
            module = os.path.splitext(path)[0]
            targets = graph.setdefault(module, set())
            for header in INCLUDE.findall(text):
                target = os.path.splitext(header)[0]
                # An implementation may use the platform's insides, which in
                # turn use the public types: that is no loop.
                if name.endswith(".cpp") and header.startswith(BELOW):
                    continue
                if target != module and os.path.exists(os.path.join(root, header)):
                    targets.add(target)
    return graph


def loops(graph, inside):
    """The strongly connected groups of more than one module (Tarjan)."""
    index, low, stack, on, found, counter = {}, {}, [], set(), [], [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on.add(v)
        for w in graph.get(v, ()):
            if not inside(w):
                continue
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = []
            while True:
                w = stack.pop()
                on.discard(w)
                group.append(w)
                if w == v:
                    break
            if len(group) > 1:
                found.append(sorted(group))

    for v in sorted(graph):
        if inside(v) and v not in index:
            visit(v)
    return found


def core_sources(root):
    """The sources of the core library (add_library(platform ...))."""
    with open(os.path.join(root, "platform/CMakeLists.txt"), encoding="utf-8") as f:
        text = f.read()
    body = re.search(r"add_library\(platform STATIC(.*?)\)", text, re.S).group(1)
    return {os.path.splitext("platform/" + s)[0] for s in body.split() if s.endswith(".cpp")}


def area(module):
    if module.startswith(BACKENDS):
        return "backend " + module[len(BACKENDS):].split("/")[0]
    return module.split("/")[0]


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    graph = modules(root)
    findings = []
    in_platform = lambda m: m.startswith("platform/")
    for group in loops(graph, in_platform):
        findings.append("include loop in platform: " + " -> ".join(group + group[:1]))
    # A core module that only one backend includes belongs to that backend.
    users = {}
    for module, targets in graph.items():
        if module.startswith(("tests/", "bench/", "fuzz/")):
            continue  # the tests reach everywhere; they decide nothing
        for target in targets:
            if area(target) != area(module) or not target.startswith(BACKENDS):
                users.setdefault(target, set()).add(area(module))
    for module in sorted(core_sources(root)):
        if module.startswith(BACKENDS):
            continue  # the headless backend is the core's own
        areas = users.get(module, set()) - {"platform"}
        inside = {a for a in users.get(module, set()) if a == "platform"}
        if len(areas) == 1 and next(iter(areas)).startswith("backend ") and not inside:
            findings.append(f"{module}: in the core library, used only by {next(iter(areas))}")
    if "--show" in sys.argv:
        for module in sorted(m for m in graph if in_platform(m)):
            print(module + ": " + " ".join(sorted(graph[module])))
    for finding in findings:
        print(finding)
    print(f"include graph: {len(graph)} modules, {len(findings)} findings")
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
