"""The shared module of the host adapters on its own: the rule by which an
answer's lines are read, where a column of the line read stands in the
student's text and under which character a caret stands (each checked
against a direct reading on random texts: blanks, empty lines, a byte order
mark, characters of several bytes and bytes that are not UTF-8), the grade
of a decided-wrong answer, and the explanation that each verdict gets."""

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


def instance(**fields) -> dict:
    base = {"instance": "textbook", "visible": True, "verdict": "right", "points": 1,
            "pointsPossible": 1, "answerRows": 1, "referenceRows": 1,
            "answerSchema": "Loan(mid int)", "referenceSchema": "Member(mid int)",
            "missing": [], "excess": [], "order": None, "error": None, "rule": None,
            "limit": None, "counterexample": None}
    return {**base, **fields}


EXAMPLE = {"input": "Q\n# tables\nT(a int)\n1\n", "rows": 2, "instanceRows": 0,
           "certified": True, "answerResult": "T(a int)\n\n", "referenceResult": "T(a int)\n1\n\n"}


class ExplanationTest(f.HostTest):
    def test_each_verdict_is_explained_by_what_it_says(self):
        cases = [
            # A wrong result under columns by position: its rows, whatever
            # the schemas' table names.
            (instance(verdict="wrong-result", points=0, answerRows=2, referenceRows=3,
                      missing=[{"row": "3", "count": 1}]),
             ["the answer has 2 rows, the reference has 3 rows", "missing: 3"], ["schema"]),
            (instance(verdict="wrong-schema", points=0, answerRows=None, referenceRows=None),
             ["the answer's schema:    Loan(mid int)",
              "the reference's schema: Member(mid int)"], ["rows"]),
            (instance(verdict="wrong-result", points=0, answerRows=1, referenceRows=2,
                      visible=False),
             ["the answer has 1 row, the reference has 2 rows",
              "the rows of a hidden instance are not shown"], []),
            # A database made for the answer has no instance's rows to count.
            (instance(verdict="wrong-result", points=0, counterexample=EXAMPLE),
             ["(2 rows, made for it, and no fewer rows can)"], [" of 0"]),
            (instance(verdict="wrong-result", points=0,
                      counterexample={**EXAMPLE, "instanceRows": 24, "certified": False}),
             ["(2 rows of 24, none of which can go)"], []),
            (instance(verdict="wrong-result", points=0,
                      missing=[{"row": str(n), "count": 2} for n in range(50)]),
             ["missing: 0 (2 times)", "... and 30 more missing"], ["missing: 20"]),
            (instance(verdict="error", points=0,
                      error={"line": "ERROR: Table not found", "column": 3}),
             ["ERROR: Table not found", "reading stopped at column 3"], []),
        ]
        for given, present, absent in cases:
            with self.subTest(present[0]):
                lines = "\n".join(h.instance_lines(given))
                for text in present:
                    self.assertIn(text, lines)
                for text in absent:
                    self.assertNotIn(text, lines)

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

def hinted(levels: int, where=True, kind="a comparison's boundary", repair=True) -> dict:
    """An answer with hints of levels levels, as the report writes one."""
    query = "PROJECT(SELECT(Sa\u00eflors, GTE(age, 39)), sid)"
    return {"exercise": "q", "query": query, "verdict": "wrong-result", "hints": {
        "levels": levels,
        "where": {"first": 26, "last": 28, "text": "GTE"} if where else None,
        "kind": kind,
        "repair": {"query": query.replace("GTE", "GT"), "right": "proved", "rows": 0}
        if repair else None}}


class HintsTest(f.HostTest):
    def test_a_level_not_filled_is_said_in_the_checkers_words(self):
        # The checker's own report of an answer no change repairs says what
        # the hosts say of its empty levels.
        import os
        import subprocess
        import tempfile
        with tempfile.TemporaryDirectory() as folder:
            answers = os.path.join(folder, "a.answers")
            with open(answers, "w", encoding="utf-8") as out:
                out.write("=== all-poetry\n" + f.POETRY_WRONG + "\n")
            report = subprocess.run([f.RAEVAL_CHECK, "--exercise", "all-poetry", f.LIBRARY, answers],
                                    capture_output=True, text=True, check=False).stdout
        self.assertIn("hint 1, where: " + h.NO_REPAIR, report)
        self.assertIn("hint 3, repair: " + h.NO_REPAIR, report)

    def test_each_level_the_sheet_gives_is_said_and_no_other(self):
        up_to = hinted(3)
        up_to["hints"]["repair"].update(right="up-to", rows=5)
        cases = [
            (hinted(1), ["hint 1 of 1: where", "change columns 26 to 28 of the query: GTE"],
             ["hint 2", "comparison", "repaired"]),
            (hinted(2), ["hint 1 of 2: where", "hint 2 of 2: what kind of mistake",
                         "  a comparison's boundary"], ["hint 3", "repaired"]),
            (hinted(3), ["hint 3 of 3: a repair",
                         "a repaired query: PROJECT(SELECT(Sa\u00eflors, GT(age, 39)), sid)",
                         "proves it right: no database the sheet allows, however large"], []),
            (up_to, ["finds it right up to 5 rows", "larger ones were not tried"], ["proves"]),
            # A level the checker could not fill says so.
            (hinted(3, where=False, kind=None, repair=False),
             ["hint 1 of 3: where\n  no change of one or two places found that makes it right",
              "  nothing found to say",
              "hint 3 of 3: a repair\n  no change of one or two places found that makes it right"],
             ["change columns"]),
        ]
        for answer, present, absent in cases:
            with self.subTest(present[0]):
                lines = "\n".join(h.hint_lines(answer))
                for text in present:
                    self.assertIn(text, lines)
                for text in absent:
                    self.assertNotIn(text, lines)
                self.assertEqual(h.hints_html(answer).count("<details"),
                                 answer["hints"]["levels"])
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
        answer = hinted(2, kind="<b>a</b> & b")
        self.assertIn("&lt;b&gt;a&lt;/b&gt; &amp; b", h.hints_html(answer))
        self.assertNotIn("<b>a", h.hints_html(answer))


if __name__ == "__main__":
    f.main()
