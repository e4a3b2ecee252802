"""The shared module of the host adapters on its own: the rule by which an
answer's lines are read, where a column of the line read stands in the
student's text and under which character a caret stands (each checked
against a direct reading on random texts: blanks, empty lines, a byte order
mark, characters of several bytes and bytes that are not UTF-8), the grade
of a decided-wrong answer, and the explanation that each verdict gets."""

import json
import random

import host_fixtures as f
import raeval_host as h

PIECES = [b"PROJECT(", b"Sailors", b", ", b"sid", b")", b"'\xc3\xa9'", b"\xe9", b"\xe2\x82\xac",
          b" ", b"\t", b"\r", b"\n", b"\n\n", b"  \n", b",", b"x"]


def random_text(rng: random.Random) -> bytes:
    text = b"".join(rng.choice(PIECES) for _ in range(rng.randint(0, 14)))
    return (b"\xef\xbb\xbf" if rng.random() < 0.1 else b"") + text


def report_string(data: bytes) -> str:
    """A text as the report writes it: each byte that is not UTF-8 as U+F700
    plus the byte (read here one byte at a time, apart from the module's)."""
    out, i = [], 0
    while i < len(data):
        for size in (4, 3, 2, 1):
            try:
                out.append(data[i:i + size].decode("utf-8"))
                i += size
                break
            except UnicodeDecodeError:
                continue
        else:
            out.append(chr(0xF700 + data[i]))
            i += 1
    return "".join(out)


class LinesTest(f.HostTest):
    def test_a_text_reads_as_its_non_blank_lines_joined_by_a_blank(self):
        cases = [("PROJECT(Sailors, sid)", b"PROJECT(Sailors, sid)"),
                 ("\n\n  PROJECT(Sailors, sid)  \n\n", b"PROJECT(Sailors, sid)"),
                 ("PROJECT(Sailors,\r\n   sid)\r\n", b"PROJECT(Sailors, sid)"),
                 ("\ufeffPROJECT(Sailors, sid)", b"PROJECT(Sailors, sid)"),
                 (b"EQ(a, '\xe9')\n", b"EQ(a, '\xe9')")]
        for raw, line in cases:
            with self.subTest(raw):
                self.assertEqual(h.answer_line(raw), line)
        for raw in ("", "\n \t\n", "\r\n"):
            with self.subTest(raw):
                with self.assertRaisesRegex(h.Unreadable, "empty"):
                    h.answer_line(raw)

    def test_each_column_of_the_line_stands_at_its_place_in_the_text(self):
        # Reading stops at an ASCII character (a name, a comma, a bracket):
        # each such byte of the line read is at the line and character of
        # the text that place_in_text names, found here by walking the text.
        rng = random.Random(36)
        for _ in range(3000):
            raw = random_text(rng)
            try:
                line = h.answer_line(raw)
            except h.Unreadable:
                continue
            body = raw[3:] if raw.startswith(b"\xef\xbb\xbf") else raw
            places = []  # per byte of the line: (row, character) or None
            for row, text in enumerate(body.split(b"\n")):
                start = 0
                while start < len(text) and text[start] in h.BLANKS:
                    start += 1
                end = len(text)
                while end > start and text[end - 1] in h.BLANKS:
                    end -= 1
                if start == end:
                    continue
                if places:
                    places.append(None)  # the joining blank
                for k in range(start, end):
                    places.append((row, len(text[:k].decode("utf-8", "replace"))))
            self.assertEqual(len(places), len(line))
            for column, place in enumerate(places, start=1):
                if place is not None and line[column - 1] < 0x80:
                    self.assertEqual(h.place_in_text(raw, column), place, (raw, column))

    def test_the_caret_stands_under_the_character_where_reading_stopped(self):
        rng = random.Random(7)
        for _ in range(2000):
            data = b"".join(rng.choice(PIECES) for _ in range(rng.randint(1, 20))).replace(
                b"\n", b" ").replace(b"\r", b" ")
            query = report_string(data)
            for column in range(1, len(data) + 1):
                if data[column - 1] >= 0x80:
                    continue
                shown_query, caret = h.caret_lines(query, column)
                self.assertEqual(shown_query, data.decode("utf-8", "replace"))
                self.assertEqual(caret.strip(), "^")
                # As many characters before the caret as the bytes before
                # the column spell.
                self.assertEqual(len(caret) - 1,
                                 len(data[:column - 1].decode("utf-8", "replace")))
                self.assertEqual(shown_query[len(caret) - 1], chr(data[column - 1]))

    def test_long_lines_are_cut_around_the_caret(self):
        query = "PROJECT(Sailors," + " " * 100000 + "sidd)"
        shown_query, caret = h.caret_lines(query, len(query) - 4)
        self.assertLess(len(shown_query), 2 * h.LINE_LIMIT)
        self.assertEqual(shown_query[len(caret) - 1], "s")
        self.assertTrue(shown_query.endswith("sidd)"))
        self.assertTrue(h.shown(query).endswith(
            f" ... ({len(query) - h.LINE_LIMIT} more characters)"))


class SettingsTest(f.HostTest):
    def test_a_setting_reads_as_a_positive_number_or_names_itself(self):
        # (value, whole): what it reads as, or None where it is a slip.
        cases = [(("12", True), 12), ((12, True), 12), ((1e6, True), 1000000),
                 (("1e6", True), 1000000), (("0.5", False), 0.5), ((None, True), "unset"),
                 (("", False), "unset"), (("abc", True), None), ((1.5, True), None),
                 (("0", False), None), ((-1, True), None), ((True, True), None),
                 (("inf", False), None), (("nan", False), None), (([5], True), None)]
        for (value, whole), read in cases:
            with self.subTest(value):
                if read is None:
                    with self.assertRaises(h.CheckFailure) as failure:
                        h.setting_number("work_limit", value, whole, "the steps")
                    self.assertEqual(failure.exception.kind, "setup")
                    # One line, naming the setting and its value.
                    self.assertEqual(failure.exception.staff_text(),
                                     f"the question is set up wrongly: work_limit is "
                                     f"{json.dumps(value)}, not a positive "
                                     f"{'whole ' if whole else ''}number (the steps)")
                else:
                    got = h.setting_number("work_limit", value, whole)
                    self.assertEqual(got, None if read == "unset" else read)
                    self.assertIs(type(got), type(None) if read == "unset" else type(read))

    def test_limits_are_written_as_the_checker_reads_them(self):
        cases = [(h.Limits(work=1000000, time=1e6, memory_mib=16),
                  ["--work-limit", "1000000", "--time-limit", "1000000", "--memory-limit", "16"]),
                 (h.Limits(time=0.5), ["--time-limit", "0.5"]),
                 (h.Limits(time=1e-7), ["--time-limit", "0.0000001"]),
                 (h.Limits(), [])]
        for limits, arguments in cases:
            with self.subTest(arguments):
                self.assertEqual(limits.arguments(), arguments)


def instance(**fields) -> dict:
    base = {"instance": "textbook", "visible": True, "verdict": "right", "points": 1,
            "pointsPossible": 1, "answerRows": 1, "referenceRows": 1,
            "answerSchema": "Loan(mid int)", "referenceSchema": "Member(mid int)",
            "missing": [], "excess": [], "order": None, "error": None, "rule": None,
            "limit": None, "counterexample": None, "details": []}
    return {**base, **fields}


EXAMPLE = {"input": "Q\n# tables\nT(a int)\n1\n", "rows": 2, "instanceRows": 0,
           "certified": True, "answerResult": "T(a int)\n\n", "referenceResult": "T(a int)\n1\n\n",
           "heading": "the smallest tables that show it (2 rows, made for it, and no fewer rows "
           "can), as a raeval input file:", "answerHeading": "on them the answer gives:",
           "referenceHeading": "and the reference gives:"}


def checked(sheet: str, exercise: str, query: str, *options: str) -> tuple:
    """raeval-check's plain report and its JSON report's answer, of query as
    the answer to exercise."""
    import os  # pylint: disable=import-outside-toplevel
    import subprocess  # pylint: disable=import-outside-toplevel
    import tempfile  # pylint: disable=import-outside-toplevel
    with tempfile.TemporaryDirectory() as folder:
        answer = os.path.join(folder, "answer.txt")
        with open(answer, "w", encoding="utf-8") as out:
            out.write(query + "\n")
        command = [f.RAEVAL_CHECK, *options, "--exercise", exercise, sheet, answer]
        plain = subprocess.run(command, capture_output=True, text=True, check=False).stdout
        report = subprocess.run(command[:1] + ["--json"] + command[1:], capture_output=True,
                                text=True, check=False).stdout
    return plain, h.the_answer(json.loads(report)["submissions"][0])


def under(plain: str, heading: str) -> list:
    """The lines of the plain report below the line that starts with
    heading, one level deeper, their indentation taken away."""
    lines = plain.split("\n")
    at = next(i for i, line in enumerate(lines) if line.lstrip().startswith(heading))
    indent = len(lines[at]) - len(lines[at].lstrip()) + 2
    found = []
    for line in lines[at + 1:]:
        if line and not line.startswith(" " * indent):
            break
        found.append(line[indent:])
    return found


class ExplanationTest(f.HostTest):
    def test_each_verdict_is_explained_in_the_checkers_words(self):
        # What a host shows under an instance and under the decision is what
        # the checker's plain report says there, line for line: its words,
        # none of the host's own.
        cases = [
            (f.SAILORS, f.EXERCISE, f.WRONG[1], ["textbook (visible)", "harbour (hidden)"], []),
            (f.SAILORS, "young-and-good", f.YOUNG_WRONG, ["textbook (visible)"], []),
            (f.SAILORS, f.EXERCISE, f.ERROR[1], ["textbook (visible)"], []),
            (f.SAILORS, f.EXERCISE, f.RIGHT[1], [], ["--decide-work", "1"]),
            (f.LIBRARY, "all-poetry", f.POETRY_WRONG, ["shelf (visible)", "stacks (hidden)"], []),
        ]
        for sheet, exercise, query, instances, options in cases:
            with self.subTest(query):
                plain, answer = checked(sheet, exercise, query, *options)
                for name in instances:
                    (shown,) = [i for i in answer["instances"] if h.instance_title(i) == name]
                    self.assertEqual(h.instance_lines(shown), under(plain, name + ":"))
                test = h.decision_test(answer)
                self.assertTrue(plain.count(f"  {test['name']}: {test['verdict']}, "), plain)
                self.assertEqual(h.decision_lines(answer), under(plain, test["name"] + ":"))
                self.assertEqual(h.decision_passed(answer),
                                 answer["decisionPoints"] == answer["decisionPointsPossible"])

    def test_what_a_host_shows_is_cut_and_spelled(self):
        long = "missing: " + "x" * 300
        given = instance(verdict="wrong-result", points=0, counterexample=EXAMPLE,
                         details=[long, "missing: '\uf7e9'"])
        lines = h.instance_lines(given)
        self.assertEqual(lines[0], h.shown(long))
        self.assertTrue(lines[0].endswith(f" ... ({len(long) - h.LINE_LIMIT} more characters)"))
        # A byte that is not UTF-8 shows as one U+FFFD.
        self.assertEqual(lines[1], "missing: '\ufffd'")
        self.assertEqual(lines[2:], [EXAMPLE["heading"], "  Q", "  # tables", "  T(a int)",
                                     "  1", EXAMPLE["answerHeading"], "  T(a int)",
                                     EXAMPLE["referenceHeading"], "  T(a int)", "  1"])
        self.assertEqual(h.instance_lines(given, with_example=False), lines[:2])

    def test_the_grade_is_the_checkers_points_with_the_decisions_share(self):
        instances = [instance(), instance(instance="harbour", points=2, pointsPossible=2)]
        wrong = {"kind": "wrong", "rows": 2, "counterexample": EXAMPLE}
        cases = [
            # Decided wrong: the decision's point is lost, so never full marks.
            ({"points": 3, "pointsPossible": 4, "decision": wrong, "decisionPoints": 0,
              "decisionPointsPossible": 1}, (3, 4, 0, 1)),
            ({"points": 3, "pointsPossible": 5, "decision": wrong, "decisionPoints": 0,
              "decisionPointsPossible": 2}, (3, 5, 0, 2)),
            ({"points": 5, "pointsPossible": 5, "decision": {"kind": "up-to", "rows": 4},
              "decisionPoints": 2, "decisionPointsPossible": 2}, (5, 5, 2, 2)),
            # No decision ran (--decide-rows 0): the instances alone.
            ({"points": 3, "pointsPossible": 3, "decision": None, "decisionPoints": None,
              "decisionPointsPossible": None}, (3, 3, 0, 0)),
        ]
        for points, expected in cases:
            with self.subTest(points):
                answer = {"exercise": "q", "verdict": "wrong-result", "instances": instances,
                          **points}
                grade = h.Grade(answer)
                self.assertEqual((grade.points, grade.possible, grade.decision_points,
                                  grade.decision_possible), expected)
                if (answer["decision"] or {}).get("kind") == "wrong":
                    self.assertLess(grade.fraction, 1)

def hinted(levels: int, where=True) -> dict:
    """An answer with hints of levels levels, as the report writes one."""
    query = "PROJECT(SELECT(Sa\u00eflors, GTE(age, 39)), sid)"
    texts = [{"name": "hint 1, where", "says": "columns 26-28: GTE" if where else "none"},
             {"name": "hint 2, what", "says": "a comparison's <b>boundary</b> & more"},
             {"name": "hint 3, repair", "says": query.replace("GTE", "GT") + " (right, proved)"}]
    return {"exercise": "q", "query": query, "verdict": "wrong-result", "hints": {
        "levels": levels, "where": {"first": 26, "last": 28, "text": "GTE"} if where else None,
        "kind": None, "repair": None, "texts": texts[:levels]}}


class HintsTest(f.HostTest):
    def test_each_level_is_said_in_the_checkers_words(self):
        # The plain report's lines "hint N, NAME: SAYS" are what a host
        # shows of each level, a place marked under the query aside.
        for sheet, exercise, query in ((f.SAILORS, "young-and-good", f.YOUNG_WRONG),
                                       (f.LIBRARY, "all-poetry", f.POETRY_WRONG)):
            with self.subTest(exercise):
                plain, answer = checked(sheet, exercise, query)
                said = [line.strip() for line in plain.split("\n")
                        if line.startswith("  hint ")]
                self.assertEqual([f"{title}: {lines[0]}" for title, lines in h.hint_levels(answer)],
                                 said)
                self.assertEqual(len(said), 3)

    def test_each_level_the_sheet_gives_is_shown_and_no_other(self):
        for levels in (1, 2, 3):
            with self.subTest(levels):
                answer = hinted(levels)
                self.assertEqual([title for title, _ in h.hint_levels(answer)],
                                 [text["name"] for text in answer["hints"]["texts"]])
                self.assertEqual(h.hints_html(answer).count("<details"), levels)
        self.assertEqual(len(h.hint_levels(hinted(3, where=False))[0][1]), 1)
        for answer in ({"query": "Q"}, {"query": "Q", "hints": None}):
            self.assertEqual(h.hint_levels(answer), [])
            self.assertEqual(h.hints_html(answer), "")

    def test_the_place_is_marked_under_its_characters(self):
        # The bytes 26 to 28 after a letter of two bytes: characters 25 to 27.
        (_, lines), = h.hint_levels(hinted(1))
        query, marks = lines[1:]
        self.assertEqual(marks, " " * 24 + "^^^")
        self.assertEqual(query[24:27], "GTE")

    def test_hints_are_escaped_in_html(self):
        answer = hinted(2)
        self.assertIn("a comparison&#x27;s &lt;b&gt;boundary&lt;/b&gt; &amp; more",
                      h.hints_html(answer))
        self.assertNotIn("<b>boundary", h.hints_html(answer))


if __name__ == "__main__":
    f.main()
