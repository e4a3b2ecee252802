"""The %%ra cell magic: relational algebra in IPython and Jupyter notebooks.

    %load_ext raeval_magic

    %%ra --define                 the cell holds tables, in raeval's input
    Sailors(sid int, sname char(20))  format; later cells query them (a table
    22, 'Dustin'                  defined again replaces the earlier one)

    %%ra                          the cell holds one query, over the tables
    PROJECT(Sailors, sname)       the notebook defined

    %%ra tables.txt               over the tables of a file (a raeval input
    %%ra my_tables                file, or tables alone), or of a variable
                                  holding such text
    %%ra --tree ...               with the operator tree below the result:
                                  each operator, its arguments and its result
    %%ra --check SHEET EXERCISE   the query checked against a raeval-check
                                  sheet's exercise: the verdict on each
                                  instance, with the counterexample, and
                                  the hints the sheet gives, each level
                                  folded until opened (a student's sheet is
                                  the course sheet's practice copy, made
                                  by raeval-check --practice: the sheet
                                  on their machine is theirs to read)

The query runs in raeval itself (RAEVAL names the program, else the PATH's),
its tree comes from raeval-trace (RAEVAL_TRACE; the package puts it in
/usr/lib/raeval)
and the check in raeval-check (RAEVAL_CHECK, with the limits of one
evaluation from RAEVAL_WORK_LIMIT and RAEVAL_MEMORY_LIMIT, and its safety
net's seconds from RAEVAL_TIME_LIMIT): this module only
hands them files and shows what they write, as HTML with a plain-text twin.
"""

from __future__ import annotations

import html
import json
import os
import re
import subprocess
import sys
import tempfile

from IPython.core.magic import Magics, cell_magic, magics_class
from IPython.core.magic_arguments import argument, magic_arguments, parse_argstring

try:
    import raeval_host
except ImportError:  # in the source tree, the shared module sits in hosts/common
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.realpath(__file__)), "..", "..",
                                    "common"))
    import raeval_host

STYLE = ("<style>.raeval-table{border-collapse:collapse;margin:.3em 0}"
         ".raeval-table td,.raeval-table th{border:1px solid #bbb;padding:2px 8px}"
         ".raeval-table caption{text-align:left;font-weight:bold}"
         ".raeval-error{color:#a00}.raeval-right{color:#070}</style>")


class RaOutput:
    """What a cell shows: HTML for notebooks, plain text for terminals."""

    def __init__(self, html_text: str, plain: str):
        self.html = html_text
        self.plain = plain

    def _repr_html_(self) -> str:
        return STYLE + self.html

    def __repr__(self) -> str:
        return self.plain


def _error(message: str) -> RaOutput:
    return RaOutput(f'<pre class="raeval-error">{html.escape(message)}</pre>', message)


def split_tables(text: str) -> list[tuple[str, str]]:
    """The tables of a text in raeval's format, as (name, text) pairs: each
    starts at a header line and runs to the next empty line."""
    tables, block = [], []
    for line in text.replace("\r\n", "\n").split("\n") + [""]:
        if line.strip():
            block.append(line)
        elif block:
            tables.append((block[0].split("(", 1)[0].strip(), "\n".join(block)))
            block = []
    return tables


def _query_of(cell: str) -> str:
    """The cell's query, by the hosts' rule for lines (a query wrapped over
    several lines reads as one). Raises raeval_host.Unreadable."""
    return raeval_host.answer_line(cell).decode("utf-8")


class RaevalRun:
    """One run of raeval on a query and tables; its result or its ERROR: line."""

    def __init__(self, query: str, tables: str, timeout: float):
        self.error = None
        self.result = ""
        with tempfile.TemporaryDirectory(prefix="raeval-") as folder:
            source = os.path.join(folder, "cell.txt")
            target = os.path.join(folder, "cell.out")
            with open(source, "w", encoding="utf-8") as out:
                out.write(query + "\n%%ra\n" + tables.strip("\n") + "\n")
            command = [raeval_host.program("raeval", "RAEVAL"), source, target]
            try:
                run = subprocess.run(command, capture_output=True, timeout=timeout, check=False)
            except subprocess.TimeoutExpired:
                self.error = f"stopped: the query ran past {timeout:g} s (--timeout)"
                return
            except OSError as error:
                self.error = f"cannot run {command[0]}: {error}"
                return
            written = ""
            if os.path.exists(target):
                with open(target, encoding="utf-8", errors="replace") as out:
                    written = out.read()
            lines = written.split("\n")
            if written.rstrip("\n").split("\n")[-1].startswith("ERROR: "):
                self.error = written.rstrip("\n").split("\n")[-1]
            elif run.returncode != 0 or not written.endswith("\n\n"):
                self.error = (f"raeval failed (exit status {run.returncode}): "
                              + run.stderr.decode("utf-8", "replace").strip())
            else:
                start = len(lines) - 2
                while start > 0 and lines[start - 1]:
                    start -= 1
                self.result = "\n".join(lines[start:-1])

    def output(self) -> RaOutput:
        if self.error:
            return _error(self.error)
        return RaOutput(raeval_host.table_html(self.result), self.result)


def tree_output(query: str, tables: str, timeout: float) -> RaOutput:
    """The operator tree of the query as raeval-trace records its reading:
    each operator with its arguments and its result, its operands below it."""
    with tempfile.TemporaryDirectory(prefix="raeval-") as folder:
        source = os.path.join(folder, "cell.txt")
        with open(source, "w", encoding="utf-8") as out:
            out.write(query + "\n%%ra\n" + tables.strip("\n") + "\n")
        command = [raeval_host.program("raeval-trace", "RAEVAL_TRACE", "/usr/lib/raeval"), source]
        try:
            run = subprocess.run(command, capture_output=True, timeout=timeout, check=False)
            trace = json.loads(run.stdout.decode("ascii"))
        except subprocess.TimeoutExpired:
            return _error(f"stopped: the query ran past {timeout:g} s (--timeout)")
        except (OSError, ValueError) as error:
            return _error(f"no operator tree: {command[0]} failed: {error}")
    nodes = trace["nodes"]
    roots = [i for i, node in enumerate(nodes) if node["parent"] == -1]
    html_parts = [_node_html(nodes, i, trace["stopped"]) for i in roots]
    plain_parts = [_node_plain(nodes, i, "") for i in roots]
    return RaOutput('<div class="raeval-tree">' + "".join(html_parts) + "</div>",
                    "\n".join(plain_parts))


def _text(value: str) -> str:
    """A trace string (a character per byte) as the text it spells."""
    return value.encode("latin-1").decode("utf-8", "replace")


def _node_title(node: dict) -> str:
    args = _text(node["args"])
    return _text(node["label"]) + (f"({args})" if args else "")


def _node_html(nodes: list, index: int, stopped: int) -> str:
    node = nodes[index]
    title = html.escape(_node_title(node))
    if index == stopped:
        body = '<p class="raeval-error">reading stopped here</p>'
    elif node["done"]:
        body = raeval_host.table_html(_text(node["table"]))
        if node["rows"] > len(_text(node["table"]).strip("\n").split("\n")) - 1:
            body += f"<p>{raeval_host.rows_text(node['rows'])} in all</p>"
    else:
        body = ""
    children = "".join(_node_html(nodes, child, stopped) for child in node["children"])
    return (f"<details open><summary><code>{title}</code></summary>"
            f'{body}<div style="margin-left:1.5em">{children}</div></details>')


def _node_plain(nodes: list, index: int, indent: str) -> str:
    node = nodes[index]
    lines = [f"{indent}{_node_title(node)}: {raeval_host.rows_text(node['rows'])}"]
    lines += [_node_plain(nodes, child, indent + "  ") for child in node["children"]]
    return "\n".join(lines)


def check_output(cell: str, sheet: str, exercise: str) -> RaOutput:
    with tempfile.TemporaryDirectory(prefix="raeval-") as folder:
        answer = os.path.join(folder, exercise + ".txt")
        try:
            raeval_host.write_answer(cell, answer)
            checked = raeval_host.check_one(sheet, answer, exercise,
                                            raeval_host.limits_from_environment())
        except raeval_host.Unreadable as error:
            return _error(str(error))
        except raeval_host.CheckFailure as failure:
            return _error(failure.staff_text())
    return verdict_output(checked)


def verdict_output(answer: dict) -> RaOutput:
    verdict = answer["verdict"]
    css = "raeval-right" if verdict == raeval_host.VERDICT_RIGHT else "raeval-error"
    head = raeval_host.verdict_line(answer)
    rows, plain = [], [head]
    place = raeval_host.error_place(answer)
    if verdict == raeval_host.VERDICT_ERROR and place and place[1]:
        caret = raeval_host.caret_lines(answer["query"], place[1])
        plain += caret
        rows_html = f"<pre>{html.escape(chr(10).join(caret))}</pre>"
    else:
        rows_html = ""

    def row(title: str, row_verdict: str, points: str, details_html: str, lines: list):
        rows.append(f"<tr><td>{html.escape(title)}</td><td>{html.escape(row_verdict)}"
                    f"</td><td>{points}</td><td>{details_html}</td></tr>")
        plain.append(", ".join(part for part in (f"{title}: {row_verdict}", points) if part))
        plain.extend("  " + line if line else "" for line in lines)

    for instance in answer["instances"]:
        row(raeval_host.instance_title(instance), instance["verdict"],
            raeval_host.instance_points(instance), raeval_host.instance_html(instance),
            raeval_host.instance_lines(instance))
    decision = raeval_host.decision_test(answer)
    if decision:
        # Not tried too: the rows add up to the points.
        grade = raeval_host.Grade(answer)
        row(decision["name"], decision["verdict"], grade.decision_text(),
            raeval_host.decision_html(answer), raeval_host.decision_lines(answer))
    table = ('<table class="raeval-table"><tr><th>instance</th><th>verdict</th><th>points</th>'
             "<th>details</th></tr>" + "".join(rows) + "</table>")
    # The hints the sheet gives, each level folded until opened.
    hints = raeval_host.hints_html(answer)
    if hints:
        hints = "<p><b>Hints</b></p>" + hints
        plain += ["hints:"] + ["  " + line for line in raeval_host.hint_lines(answer)]
    return RaOutput(f'<p class="{css}"><b>{html.escape(head)}</b></p>{rows_html}{table}{hints}',
                    "\n".join(plain))


@magics_class
class RaMagics(Magics):
    """%%ra and the tables the notebook defined with %%ra --define."""

    def __init__(self, shell=None):
        super().__init__(shell)
        self.tables: dict[str, str] = {}

    def _tables_of(self, source) -> str:
        if source is None:
            return "\n\n".join(self.tables.values())
        value = self.shell.user_ns.get(source) if self.shell else None
        if isinstance(value, str):
            return tables_in(value)
        with open(os.path.expanduser(source), encoding="utf-8") as file:
            return tables_in(file.read())

    @magic_arguments()
    @argument("source", nargs="?", help="a file or a variable that holds the tables")
    @argument("--define", action="store_true", help="the cell holds tables to keep")
    @argument("--check", nargs=2, metavar=("SHEET", "EXERCISE"),
              help="check the query against an exercise of a raeval-check sheet")
    @argument("--tree", action="store_true", help="show each operator's result too")
    @argument("--timeout", default="10", help="seconds a query may run (10)")
    @cell_magic
    def ra(self, line: str, cell: str):
        """Runs the cell's relational-algebra query with raeval."""
        args = parse_argstring(self.ra, line)
        try:
            args.timeout = raeval_host.setting_number("--timeout", args.timeout, False,
                                                      "the seconds a query may run")
        except raeval_host.CheckFailure as failure:
            return _error(failure.detail)
        if args.check:
            return check_output(cell, *args.check)
        if args.define:
            shown = []
            for name, text in split_tables(cell):
                run = RaevalRun(name, text, args.timeout)
                if run.error:
                    return _error(f"{name}: {run.error}")
                self.tables[name] = text
                shown.append(run.output())
            return RaOutput("".join(s.html for s in shown), "\n\n".join(s.plain for s in shown))
        try:
            tables = self._tables_of(args.source)
        except OSError as error:
            return _error(f"cannot read the tables: {error}")
        try:
            query = _query_of(cell)
        except raeval_host.Unreadable as error:
            return _error(str(error))
        result = RaevalRun(query, tables, args.timeout).output()
        if args.tree:
            tree = tree_output(query, tables, args.timeout)
            return RaOutput(result.html + tree.html, result.plain + "\n\n" + tree.plain)
        return result


# A table's header line, as raeval reads one: its type keywords in any case.
_TYPE = r"(int|char\s*\(\s*\d+\s*\))"
_HEADER = re.compile(rf"\s*\w+\s*\(\s*\w+\s+{_TYPE}(\s*,\s*\w+\s+{_TYPE})*\s*\)\s*",
                     re.IGNORECASE)


def tables_in(text: str) -> str:
    """The tables of a text: all of it when it starts with a table's header,
    else a raeval input file's, from its third line on."""
    first = next((line for line in text.split("\n") if line.strip()), "")
    if _HEADER.fullmatch(first):
        return text
    return "\n".join(text.split("\n")[2:])


def load_ipython_extension(ipython):
    ipython.register_magics(RaMagics)
