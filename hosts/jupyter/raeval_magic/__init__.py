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
    %%ra --tree ...               with each operator's result below the result
    %%ra --check SHEET EXERCISE   the query checked against a raeval-check
                                  sheet's exercise: the verdict on each
                                  instance, with the counterexample

The query runs in raeval itself (RAEVAL names the program, else the PATH's)
and the check in raeval-check (RAEVAL_CHECK, with the limits of one
evaluation from RAEVAL_TIME_LIMIT and RAEVAL_MEMORY_LIMIT): this module only
hands them files and shows what they write, as HTML with a plain-text twin.
"""

from __future__ import annotations

import html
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
    """The cell's query: its lines joined by blanks (a query is one line)."""
    return " ".join(line.strip() for line in cell.split("\n") if line.strip())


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
    """Each operator of the query with its result, innermost first: every
    operand written in the query is run as a query of its own."""
    parts = []
    for span in operand_spans(query):
        run = RaevalRun(span, tables, timeout)
        shown = run.error or raeval_host.table_html(run.result)
        if run.error:
            shown = f'<pre class="raeval-error">{html.escape(run.error)}</pre>'
        parts.append((span, shown, run.error or run.result))
    body = "".join(f"<details open><summary><code>{html.escape(span)}</code></summary>{shown}"
                   "</details>" for span, shown, _ in parts)
    plain = "\n\n".join(f"{span}\n{text}" for span, _, text in parts)
    return RaOutput(f'<div class="raeval-tree">{body}</div>', plain)


def operand_spans(query: str) -> list[str]:
    """The query and each of its operator forms (a keyword followed by an
    opening parenthesis), innermost first, as written. Conditions are left
    inside their SELECT: only the forms that give tables are listed."""
    forms = ("UNION", "MINUS", "PRODUCT", "PROJECT", "RENAME", "SELECT")
    spans, stack, i, quoted = [], [], 0, False
    while i < len(query):
        char = query[i]
        if char == "'":
            quoted = not quoted
        elif not quoted and char == "(":
            j = i
            while j > 0 and query[j - 1].isalpha():
                j -= 1
            stack.append(j if query[j:i].upper() in forms else None)
        elif not quoted and char == ")" and stack:
            start = stack.pop()
            if start is not None:
                spans.append(query[start:i + 1])
        i += 1
    return spans or [query.strip()]


def check_output(query: str, sheet: str, exercise: str) -> RaOutput:
    with tempfile.TemporaryDirectory(prefix="raeval-") as folder:
        answer = os.path.join(folder, exercise + ".txt")
        with open(answer, "w", encoding="utf-8") as out:
            out.write(query + "\n")
        try:
            submission = raeval_host.check(sheet, answer, exercise,
                                           raeval_host.limits_from_environment())
        except raeval_host.CheckFailure as failure:
            return _error(failure.staff_text())
    return verdict_output(raeval_host.the_answer(submission))


def verdict_output(answer: dict) -> RaOutput:
    verdict = answer["verdict"]
    css = "raeval-right" if verdict == raeval_host.VERDICT_RIGHT else "raeval-error"
    head = f"{answer['exercise']}: {verdict}, {answer['points']}/{answer['pointsPossible']} points"
    rows, plain = [], [head]
    for instance in answer["instances"]:
        title = raeval_host.instance_title(instance)
        rows.append(f"<tr><td>{html.escape(title)}</td><td>{html.escape(instance['verdict'])}"
                    f"</td><td>{instance['points']}/{instance['pointsPossible']}</td>"
                    f"<td>{raeval_host.instance_html(instance)}</td></tr>")
        plain.append(f"{title}: {instance['verdict']}, "
                     f"{instance['points']}/{instance['pointsPossible']}")
        plain += ["  " + line for line in raeval_host.instance_lines(instance)]
    table = ('<table class="raeval-table"><tr><th>instance</th><th>verdict</th><th>points</th>'
             "<th>details</th></tr>" + "".join(rows) + "</table>")
    return RaOutput(f'<p class="{css}"><b>{html.escape(head)}</b></p>{table}', "\n".join(plain))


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
    @argument("--timeout", type=float, default=10.0, help="seconds a query may run (10)")
    @cell_magic
    def ra(self, line: str, cell: str):
        """Runs the cell's relational-algebra query with raeval."""
        args = parse_argstring(self.ra, line)
        if args.check:
            return check_output(_query_of(cell), *args.check)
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
        query = _query_of(cell)
        result = RaevalRun(query, tables, args.timeout).output()
        if args.tree:
            tree = tree_output(query, tables, args.timeout)
            return RaOutput(result.html + tree.html, result.plain + "\n\n" + tree.plain)
        return result


_TYPE = r"(int|char\s*\(\s*\d+\s*\))"
_HEADER = re.compile(rf"\s*\w+\s*\(\s*\w+\s+{_TYPE}(\s*,\s*\w+\s+{_TYPE})*\s*\)\s*")


def tables_in(text: str) -> str:
    """The tables of a text: all of it when it starts with a table's header,
    else a raeval input file's, from its third line on."""
    first = next((line for line in text.split("\n") if line.strip()), "")
    if _HEADER.fullmatch(first):
        return text
    return "\n".join(text.split("\n")[2:])


def load_ipython_extension(ipython):
    ipython.register_magics(RaMagics)
