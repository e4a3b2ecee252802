#!/usr/bin/python3
"""Writes the Moodle XML file that a teacher imports into a course's question
bank: the CodeRunner question type "relalg" (a user-defined prototype whose
combinator template grader is template.py.twig, with raeval-check and
raeval_host.py as its support files) and a question of that type for each
exercise of a sheet, which ships the sheet as its own support file and
names its exercise in its template parameters.

    make_prototype.py [--exercise ID]... [--questions-only] RAEVAL_CHECK SHEET OUT.xml

A teacher's own sheet makes their own questions: one per exercise (or per
--exercise named), each with the exercise's "--- text" as what the student
reads and its first reference as the sample answer. --questions-only
leaves the question type out, for a course whose bank holds it already
(two prototypes of one type confuse CodeRunner). The sheet is checked
first: each question's sample answer is graded on it by RAEVAL_CHECK, and a
sheet the checker refuses, or a sample answer it does not find right,
writes no file and says why on standard error, with the checker's own
reason, which CodeRunner never shows (it may quote a hidden instance).

RAEVAL_CHECK must be the statically linked x86-64 raeval-check: Jobe's
server may have an older C library than the build machine.
"""

import argparse
import base64
import html
import json
import os
import sys
import tempfile
from xml.sax.saxutils import escape

HERE = os.path.dirname(os.path.realpath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "common"))
import raeval_host  # noqa: E402  (the module the questions ship)
TYPE = "relalg"
# Every CodeRunner field of an exported question, with the prototype's value;
# a question of the type leaves them empty, to inherit them.
PROTOTYPE_FIELDS = {
    "coderunnertype": TYPE, "prototypetype": "2", "allornothing": "0",
    "penaltyregime": "10, 20, ...", "precheck": "0", "hidecheck": "0", "showsource": "0",
    "answerboxlines": "6", "answerboxcolumns": "100", "answerpreload": "", "globalextra": "",
    "useace": "1", "resultcolumns": "", "template": None, "iscombinatortemplate": "1",
    "allowmultiplestdins": "0", "answer": "", "validateonsave": "0",
    "testsplitterre": "|#<ab@17943918#@>#\\n|ms", "language": "python3", "acelang": "sql",
    "sandbox": "", "grader": "TemplateGrader", "cputimelimitsecs": "", "memlimitmb": "",
    "sandboxparams": "", "templateparams": None, "hoisttemplateparams": "0",
    "extractcodefromjson": "1", "templateparamslang": "None", "templateparamsevalpertry": "0",
    "templateparamsevald": None, "twigall": "0", "uiplugin": "ace", "uiparameters": "",
    "attachments": "0", "attachmentsrequired": "0", "maxfilesize": "10240",
    "filenamesregex": "", "filenamesexplain": "", "displayfeedback": "1", "giveupallowed": "0",
    "prototypeextra": "",
}
# The type's own settings, which a question's template parameters override:
# work_limit is raeval-check's --work-limit, the counted steps one evaluation
# may take, sized so that every evaluation of a run fits in run_seconds (the
# whole check, below Jobe's 5 seconds of CPU) with room to spare on a loaded
# server; time_limit (seconds), when a question sets it, is only the checker's
# safety net, and none is set here, so that the clock never decides a grade.
PROTOTYPE_PARAMETERS = {"sheet": "", "exercise": "", "work_limit": 10_000_000, "run_seconds": 4}


def text(value: str) -> str:
    return f"<text>{escape(value)}</text>"


def files(paths: dict) -> str:
    """Support files, as CodeRunner exports them: name -> bytes."""
    return "".join(f'<file name="{escape(name)}" path="/" encoding="base64">'
                   f"{base64.b64encode(data).decode()}</file>" for name, data in paths.items())


def question(name: str, body: str, fields: dict, support: dict, testcases: str) -> str:
    out = ['<question type="coderunner">', f"<name>{text(name)}</name>",
           f'<questiontext format="html">{text(body)}</questiontext>',
           '<generalfeedback format="html"><text></text></generalfeedback>',
           "<defaultgrade>1</defaultgrade><penalty>0</penalty><hidden>0</hidden>",
           "<idnumber></idnumber>"]
    out += [f"<{key}>{escape(value)}</{key}>" for key, value in fields.items()]
    out.append(f"<testcases>{testcases}{files(support)}</testcases>")
    out.append("</question>")
    return "\n".join(out)


def read(path: str) -> bytes:
    with open(path, "rb") as file:
        return file.read()


def prototype_xml(raeval_check: str) -> str:
    """The question type: its template and parameters, raeval-check and
    raeval_host.py as support files."""
    with open(os.path.join(HERE, "template.py.twig"), encoding="utf-8") as file:
        template = file.read()
    parameters = json.dumps(PROTOTYPE_PARAMETERS)
    fields = {**PROTOTYPE_FIELDS, "template": template, "templateparams": parameters,
              "templateparamsevald": parameters}
    return question(
        f"PROTOTYPE_{TYPE}",
        "<p>The question type of relational-algebra answers checked by raeval-check. "
        "A question of this type ships its sheet as a support file and names it and "
        'its exercise in its template parameters: {"sheet": "FILE", "exercise": "ID"}.</p>',
        fields, {"raeval-check": read(raeval_check),
                 "raeval_host.py": read(os.path.join(HERE, "..", "common", "raeval_host.py"))},
        "")


def question_text(exercise: "SheetExercise", sheet_name: str) -> str:
    """What the student reads: the exercise's text, a paragraph per group of
    lines, or where it has none, which exercise of which sheet it is."""
    paragraphs = [part.strip() for part in exercise.text.split("\n\n") if part.strip()]
    if not paragraphs:
        return (f"<p>Write the relational-algebra query for exercise "
                f"<code>{html.escape(exercise.id)}</code> of the sheet "
                f"<code>{html.escape(sheet_name)}</code>, on one line.</p>")
    return "".join(f"<p>{html.escape(part)}</p>" for part in paragraphs)


def question_xml(sheet: str, exercise: "SheetExercise") -> str:
    """A question of the type for one exercise of sheet, which it ships."""
    sheet_name = os.path.basename(sheet)
    own = {"sheet": sheet_name, "exercise": exercise.id}
    child = {key: "" for key in PROTOTYPE_FIELDS}
    child.update({"coderunnertype": TYPE, "prototypetype": "0", "answer": exercise.reference,
                  "templateparams": json.dumps(own), "templateparamsevald": json.dumps(own),
                  "answerboxlines": "4", "useace": "1", "penaltyregime": "10, 20, ...",
                  "displayfeedback": "1"})
    testcase = ('<testcase testtype="0" useasexample="0" hiderestiffail="0" mark="1.0000000">'
                f"<testcode>{text('')}</testcode><stdin>{text('')}</stdin>"
                f"<expected>{text('')}</expected><extra>{text('')}</extra>"
                f"<display>{text('SHOW')}</display></testcase>")
    return question(f"raeval: {exercise.id}", question_text(exercise, sheet_name), child,
                    {sheet_name: read(sheet)}, testcase)


def quiz_xml(raeval_check: str, sheet: str, exercises: list, with_type: bool = True) -> str:
    category = ('<question type="category"><category><text>$course$/top/raeval</text>'
                "</category></question>")
    parts = [category] + ([prototype_xml(raeval_check)] if with_type else [])
    parts += [question_xml(sheet, exercise) for exercise in exercises]
    return '<?xml version="1.0" encoding="UTF-8"?>\n<quiz>\n' + "\n".join(parts) + "\n</quiz>\n"


class SheetExercise:
    """An exercise of a sheet as a question needs it: its id, its text and
    its first reference."""

    def __init__(self, exercise_id: str):
        self.id = exercise_id
        self.text = ""
        self.reference = None


def sheet_exercises(sheet: str) -> list:
    """The exercises of a sheet in its order, read by the sheet's line
    rules: a block starts at a line "=== ", a section at a line "--- ", and
    a section's content runs to the next of either. The checker reads the
    rest (check_sheet)."""
    with open(sheet, encoding="utf-8-sig", errors="replace") as file:
        lines = file.read().replace("\r\n", "\n").split("\n")
    exercises, current, in_text = [], None, False
    for line in lines:
        if line.startswith("=== "):
            words = line[4:].split(" ")
            current = SheetExercise(words[1]) if words[0] == "exercise" and len(words) > 1 \
                else None
            if current:
                exercises.append(current)
            in_text = False
        elif line.startswith("--- "):
            in_text = current is not None and line[4:].split(" ")[0] == "text"
            if current and line.startswith("--- reference ") and current.reference is None:
                current.reference = line[len("--- reference "):]
        elif in_text:
            current.text += line + "\n"
    return exercises


def check_sheet(raeval_check: str, sheet: str, exercises: list) -> None:
    """Grades each exercise's sample answer on the sheet, as the questions
    will: raises SystemExit, saying why, where the checker refuses the sheet
    or finds a sample answer not right."""
    with tempfile.TemporaryDirectory(prefix="raeval-prototype-") as folder:
        for exercise in exercises:
            if exercise.reference is None:
                raise SystemExit(f"{sheet}: exercise {exercise.id} has no reference")
            path = os.path.join(folder, "answer.txt")
            raeval_host.write_answer(exercise.reference, path)
            try:
                answer = raeval_host.check_one(sheet, path, exercise.id,
                                               checker=os.path.abspath(raeval_check))
            except raeval_host.CheckFailure as failure:
                raise SystemExit(f"{sheet}: no question is written: {failure.staff_text()}") \
                    from None
            if answer["verdict"] != raeval_host.VERDICT_RIGHT:
                raise SystemExit(f"{sheet}: exercise {exercise.id}: its reference is "
                                 f"{answer['verdict']} on the sheet")


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("raeval_check")
    parser.add_argument("sheet")
    parser.add_argument("out")
    parser.add_argument("--exercise", action="append", default=[],
                        help="a question for this exercise alone (several may be given)")
    parser.add_argument("--questions-only", action="store_true",
                        help="leave the question type out")
    args = parser.parse_args()
    exercises = sheet_exercises(args.sheet)
    if args.exercise:
        named = {exercise.id: exercise for exercise in exercises}
        unknown = [e for e in args.exercise if e not in named]
        if unknown:
            print(f"{args.sheet}: no exercise {', '.join(unknown)}", file=sys.stderr)
            return 1
        exercises = [named[e] for e in args.exercise]
    if not exercises:
        print(f"{args.sheet}: no exercise", file=sys.stderr)
        return 1
    try:
        check_sheet(args.raeval_check, args.sheet, exercises)
    except SystemExit as stop:
        print(stop.code, file=sys.stderr)
        return 1
    with open(args.out, "w", encoding="utf-8") as file:
        file.write(quiz_xml(args.raeval_check, args.sheet, exercises,
                            with_type=not args.questions_only))
    return 0


if __name__ == "__main__":
    sys.exit(main())
