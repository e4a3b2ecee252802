#!/usr/bin/python3
"""Writes the Moodle XML file that a teacher imports into a course's question
bank: the CodeRunner question type "relalg" (a user-defined prototype whose
combinator template grader is template.py.twig, with raeval-check and
raeval_host.py as its support files) and an example question of that type,
which ships its sheet as its own support file and names its exercise in its
template parameters.

    make_prototype.py RAEVAL_CHECK SHEET EXERCISE OUT.xml [ANSWER]

The example question's sample answer is ANSWER, or else the exercise's first
reference in the sheet.

RAEVAL_CHECK must be the statically linked x86-64 raeval-check: Jobe's
server may have an older C library than the build machine.
"""

import base64
import json
import os
import sys
from xml.sax.saxutils import escape

HERE = os.path.dirname(os.path.realpath(__file__))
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


def prototype_xml(raeval_check: str, sheet: str, exercise: str, answer: str) -> str:
    with open(os.path.join(HERE, "template.py.twig"), encoding="utf-8") as file:
        template = file.read()
    parameters = json.dumps(PROTOTYPE_PARAMETERS)
    fields = {**PROTOTYPE_FIELDS, "template": template, "templateparams": parameters,
              "templateparamsevald": parameters}
    prototype = question(
        f"PROTOTYPE_{TYPE}",
        "<p>The question type of relational-algebra answers checked by raeval-check. "
        "A question of this type ships its sheet as a support file and names it and "
        'its exercise in its template parameters: {"sheet": "FILE", "exercise": "ID"}.</p>',
        fields, {"raeval-check": read(raeval_check),
                 "raeval_host.py": read(os.path.join(HERE, "..", "common", "raeval_host.py"))},
        "")
    sheet_name = os.path.basename(sheet)
    own = {"sheet": sheet_name, "exercise": exercise}
    child = {key: "" for key in PROTOTYPE_FIELDS}
    child.update({"coderunnertype": TYPE, "prototypetype": "0", "answer": answer,
                  "templateparams": json.dumps(own), "templateparamsevald": json.dumps(own),
                  "answerboxlines": "4", "useace": "1", "penaltyregime": "10, 20, ...",
                  "displayfeedback": "1"})
    testcase = ('<testcase testtype="0" useasexample="0" hiderestiffail="0" mark="1.0000000">'
                f"<testcode>{text('')}</testcode><stdin>{text('')}</stdin>"
                f"<expected>{text('')}</expected><extra>{text('')}</extra>"
                f"<display>{text('SHOW')}</display></testcase>")
    example = question(
        f"raeval: {exercise}",
        f"<p>Write the relational-algebra query for exercise <code>{escape(exercise)}</code> "
        f"of the sheet <code>{escape(sheet_name)}</code>, on one line.</p>",
        child, {sheet_name: read(sheet)}, testcase)
    category = ('<question type="category"><category><text>$course$/top/raeval</text>'
                "</category></question>")
    return f'<?xml version="1.0" encoding="UTF-8"?>\n<quiz>\n{category}\n{prototype}\n{example}\n</quiz>\n'


def first_reference(sheet: str, exercise: str) -> str:
    """The first "--- reference" line of the exercise's block in the sheet."""
    with open(sheet, encoding="utf-8") as file:
        lines = file.read().split("\n")
    start = lines.index(f"=== exercise {exercise}")
    for line in lines[start + 1:]:
        if line.startswith("=== "):
            break
        if line.startswith("--- reference "):
            return line[len("--- reference "):]
    raise SystemExit(f"{sheet}: exercise {exercise} has no reference")


def main() -> int:
    if len(sys.argv) not in (5, 6):
        print(__doc__, file=sys.stderr)
        return 2
    raeval_check, sheet, exercise, out = sys.argv[1:5]
    answer = sys.argv[5] if len(sys.argv) == 6 else first_reference(sheet, exercise)
    with open(out, "w", encoding="utf-8") as file:
        file.write(prototype_xml(raeval_check, sheet, exercise, answer))
    return 0


if __name__ == "__main__":
    sys.exit(main())
