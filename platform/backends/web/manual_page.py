"""The user manual (docs/manual.md) as one HTML page beside the browser edition,
so that the start screen's help can link to its sections. Covers what the
manual uses: headings (with the ids that links to them use), paragraphs, lists,
tables, code blocks, inline code, bold, italics and links.

usage: manual_page.py MANUAL.md OUT.html
"""
import html
import re
import sys


def anchor(title):
    text = re.sub(r"[`*]", "", title).strip().lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def inline(text):
    parts = re.split(r"(`[^`]*`)", text)
    out = []
    for part in parts:
        if part.startswith("`") and part.endswith("`") and len(part) > 1:
            out.append("<code>%s</code>" % html.escape(part[1:-1]))
            continue
        part = html.escape(part, quote=False)
        part = re.sub(r"\[([^\]]+)\]\(([^)]+)\)",
                      lambda m: '<a href="%s">%s</a>' % (
                          html.escape(m.group(2).replace("manual.md", ""), quote=True) or "#",
                          m.group(1)), part)
        part = re.sub(r"\*\*([^*]+)\*\*", r"<b>\1</b>", part)
        part = re.sub(r"(?<![\w*])\*([^*\s][^*]*)\*(?![\w*])", r"<i>\1</i>", part)
        out.append(part)
    return "".join(out)


def convert(lines):
    out, paragraph, items, table, code = [], [], [], [], None

    def flush():
        if paragraph:
            out.append("<p>%s</p>" % inline(" ".join(paragraph)))
            paragraph.clear()
        if items:
            out.append("<ul>%s</ul>" % "".join("<li>%s</li>" % inline(i) for i in items))
            items.clear()
        if table:
            rows = [r for r in table if not re.match(r"^\|[\s|:-]+\|$", r)]
            cells = [[c.strip() for c in r.strip().strip("|").split("|")] for r in rows]
            head = "".join("<th>%s</th>" % inline(c) for c in cells[0])
            body = "".join("<tr>%s</tr>" % "".join("<td>%s</td>" % inline(c) for c in r)
                           for r in cells[1:])
            out.append("<table><thead><tr>%s</tr></thead><tbody>%s</tbody></table>" % (head, body))
            table.clear()

    for line in lines:
        if code is not None:
            if line.startswith("```"):
                out.append("<pre><code>%s</code></pre>" % html.escape("\n".join(code)))
                code = None
            else:
                code.append(line)
            continue
        if line.startswith("```"):
            flush()
            code = []
        elif line.startswith("#"):
            flush()
            level = len(line) - len(line.lstrip("#"))
            title = line[level:].strip()
            out.append('<h%d id="%s">%s</h%d>' % (level, anchor(title), inline(title), level))
        elif line.startswith("|"):
            if paragraph or items:
                flush()
            table.append(line)
        elif re.match(r"^\s*[-*] ", line):
            if paragraph or table:
                flush()
            items.append(re.sub(r"^\s*[-*] ", "", line))
        elif not line.strip():
            flush()
        elif items and line.startswith("  "):
            items[-1] += " " + line.strip()
        else:
            if table:
                flush()
            paragraph.append(line.strip())
    flush()
    return "\n".join(out)


def main():
    source, target = sys.argv[1:3]
    body = convert(open(source, encoding="utf-8").read().splitlines())
    page = """<!doctype html>
<html lang="en"><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>The manual: TIBREN, MELDOR, FENDU</title>
<style>body { max-width: 50em; margin: 0 auto; padding: 1em; font: 16px/1.5 system-ui, sans-serif;
background: #111; color: #ddd; } a { color: #9cf; } code, pre { background: #222; }
pre { padding: .5em; overflow-x: auto; } table { border-collapse: collapse; }
td, th { border: 1px solid #444; padding: .2em .5em; text-align: left; vertical-align: top; }</style>
</head><body>
<p><a href="./">← The start page</a></p>
%s
</body></html>
""" % body
    with open(target, "w", encoding="utf-8") as f:
        f.write(page)


if __name__ == "__main__":
    main()
