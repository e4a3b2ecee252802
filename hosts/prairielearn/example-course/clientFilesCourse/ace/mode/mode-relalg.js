// The Ace editor's mode for relational-algebra answers (ace-mode="ace/mode/relalg"
// of pl-file-editor): the operator and condition keywords in any letter case,
// quoted strings, integers and parentheses.
ace.define("ace/mode/relalg_highlight_rules",
  ["require", "exports", "module", "ace/lib/oop", "ace/mode/text_highlight_rules"],
  function (require, exports, module) {
    "use strict";
    var oop = require("ace/lib/oop");
    var TextHighlightRules = require("ace/mode/text_highlight_rules").TextHighlightRules;

    var RelalgHighlightRules = function () {
      var keywordMapper = this.createKeywordMapper({
        "keyword": "UNION|MINUS|PRODUCT|PROJECT|RENAME|SELECT",
        "keyword.operator": "EQ|NEQ|LT|LTE|GT|GTE|AND|OR|NOT"
      }, "identifier", true);
      this.$rules = {
        start: [
          {token: "string", regex: "'[^']*'"},
          {token: "constant.numeric", regex: "-?\\d+\\b"},
          {token: keywordMapper, regex: "[A-Za-z_][A-Za-z0-9_]*\\b"},
          {token: "paren.lparen", regex: "\\("},
          {token: "paren.rparen", regex: "\\)"},
          {token: "punctuation", regex: ","},
          {token: "text", regex: "\\s+"}
        ]
      };
      this.normalizeRules();
    };
    oop.inherits(RelalgHighlightRules, TextHighlightRules);
    exports.RelalgHighlightRules = RelalgHighlightRules;
  });

ace.define("ace/mode/relalg",
  ["require", "exports", "module", "ace/lib/oop", "ace/mode/text",
   "ace/mode/relalg_highlight_rules"],
  function (require, exports, module) {
    "use strict";
    var oop = require("ace/lib/oop");
    var TextMode = require("ace/mode/text").Mode;
    var RelalgHighlightRules = require("ace/mode/relalg_highlight_rules").RelalgHighlightRules;

    var Mode = function () {
      this.HighlightRules = RelalgHighlightRules;
    };
    oop.inherits(Mode, TextMode);
    (function () {
      this.$id = "ace/mode/relalg";
    }).call(Mode.prototype);
    exports.Mode = Mode;
  });
