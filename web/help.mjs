// help.html, the page's own copy of the reference's (docs/reference.md)
// operators and conditions, each in a line, and of its list of the messages
// of the output file: one entry per message, with what
// raises it, an example, what to do about it, and the rows of the
// reference's troubleshooting table that name it. The page's explanations
// link to these entries, which open from the page's folder with no network.
//
// The reference is the one source of the advice: each row of its message
// table says what to do. helpPage refuses to make a page in which a message
// of the engine (messages.h) has no entry, or an entry no advice.
import {messageAnchor} from './anchor.mjs';

const escape = (text) => text.replaceAll('&', '&amp;').replaceAll('<', '&lt;').replaceAll('>', '&gt;');

// A table cell's Markdown as HTML: code spans, and links as their text.
function inline(cell) {
  return escape(cell.replaceAll('\\|', '|'))
    .replace(/\[([^\]]*)\]\([^)]*\)/g, '$1')
    .replace(/`([^`]*)`/g, '<code>$1</code>');
}

// The rows of the first Markdown table after the heading, as cell lists.
function tableAfter(reference, heading) {
  const lines = reference.split('\n');
  let at = lines.indexOf(heading);
  if (at < 0) throw new Error(`help.mjs: the reference has no "${heading}"`);
  while (!lines[at].startsWith('|')) ++at;
  const rows = [];
  for (at += 2; at < lines.length && lines[at].startsWith('|'); ++at) {
    rows.push(lines[at].slice(1, -1).split(/(?<!\\)\|/).map((cell) => cell.trim()));
  }
  return rows;
}

// Every message messages.h defines, as written there.
function engineMessages(header) {
  return [...header.matchAll(/inline constexpr const char\* k\w+ = "((?:[^"\\]|\\.)*)";/g)].map((m) => m[1]);
}

// Throws unless each message of the header is one of the command line's own
// texts or has an entry, and each entry has advice.
function checkCoverage(entries, ownTexts, header) {
  const faults = [];
  for (const entry of entries) {
    if (!entry.advice) faults.push(`"${entry.message}" has no advice (the reference, "What to do")`);
  }
  const messages = engineMessages(header);
  if (!messages.length) faults.push('messages.h defines no message that this reader finds');
  for (const message of messages) {
    const text = message.trim();
    // ": Wrong parameter" follows the word read: its entry is "WORD: Wrong parameter".
    const entry = entries.some((e) => e.message === text || e.message === 'WORD' + text);
    const own = ownTexts.some((own) => own.startsWith(text));
    if (!entry && !own) faults.push(`"${text}" of messages.h has no entry in the reference's message table`);
  }
  if (faults.length) throw new Error('help.mjs: ' + faults.join('; '));
}

// The operators as the reference introduces them, in its order: [{form,
// says}], form as "UNION(left, right)", says the first sentence of its
// section, which begins with the form in code.
function operatorsOf(reference) {
  const found = [];
  for (const match of reference.matchAll(/^### [A-Z]+\n\n`([A-Z]+\([^`]*\))`: ([^]*?\.)(?:\s|$)/gm)) {
    found.push({form: match[1], says: match[2].replace(/\s+/g, ' ')});
  }
  return found;
}

// The condition keywords as the reference's table gives them: [{form, says}],
// form as "GTE(a, b)", says when it holds.
const conditionsOf = (reference) => tableAfter(reference, '### Conditions')
  .map(([form, says]) => ({form: form.replace(/^`|`$/g, ''), says}));

// What each keyword of the query language means, for the editor's
// completion: {KEYWORD: "FORM: what it does"}, from the reference, in a
// clause.
// keywordsHeader: src/query/keywords.h's text; throws unless each keyword
// it spells has a meaning.
export function keywordMeanings(reference, keywordsHeader) {
  const meanings = {};
  for (const {form, says} of [...operatorsOf(reference), ...conditionsOf(reference)]) {
    // Its first clause: a line of a completion list.
    meanings[form.slice(0, form.indexOf('('))] = `${form}: ${says.split(/; | \(|\.$/)[0].replace(/`/g, '')}`;
  }
  const keywords = [...keywordsHeader.matchAll(/\{"([A-Z]+)", (?:Operator|Condition)Kind::/g)].map((m) => m[1]);
  const missing = keywords.filter((keyword) => !meanings[keyword]);
  if (!keywords.length || missing.length) {
    throw new Error(`help.mjs: the reference says nothing of ${missing.join(', ') || 'the keywords of keywords.h'}`);
  }
  return meanings;
}

// The section of help.html on the operators and the conditions.
function languageSection(reference) {
  const item = ({form, says}) => `<li><code>${escape(form)}</code>: ${inline(says)}</li>`;
  return `<section id="operators">
<h2>The operators</h2>
<p>A query is a table's name, or an operator applied to queries:
<code>PROJECT(SELECT(Emp, GT(age, 30)), name)</code>.</p>
<ul>
${operatorsOf(reference).map(item).join('\n')}
</ul>
</section>
<section id="conditions">
<h2>The conditions of SELECT</h2>
<p>An operand is a string in single quotes, an integer, or an attribute's name.</p>
<ul>
${conditionsOf(reference).map(({form, says}) => item({form, says: `holds when ${says}.`})).join('\n')}
</ul>
</section>`;
}

// A troubleshooting cell without the names of the reference's own sample
// files, which a reader of the page has not got: "(`tab-in-row.txt`)".
const withoutFiles = (cell) => cell.replace(/ \((`[\w-]+\.\w+`(, )?)+\)/g, '');

// Throws unless the page's explanations (explain.js, EXPLAINED: the
// messages it explains) are of the engine's messages (header: messages.h's
// text), each message of the output file (the reference's table) explained
// but those the page never meets (neverMet).
export function checkExplained(explained, neverMet, reference, header) {
  const messages = engineMessages(header).map((message) => message.trim());
  const inOutput = tableAfter(reference, '### In the output file').map(([message]) =>
    message.replace(/^`|`$/g, '').replace(/^WORD/, ''));
  const faults = [
    ...explained.filter((key) => !messages.includes(key)).map((key) => `"${key}" is no message of messages.h`),
    ...messages.filter((message) => inOutput.includes(message) && !explained.includes(message) &&
      !neverMet.includes(message))
      .map((message) => `"${message}" has no explanation in explain.js`),
  ];
  if (faults.length) throw new Error('help.mjs: ' + faults.join('; '));
}

// reference: docs/reference.md's text; header: src/model/messages.h's.
export function helpPage(reference, header) {
  const troubles = tableAfter(reference, '## Troubleshooting');
  const ownTexts = tableAfter(reference, '### On standard output and standard error').map(([text]) => text.replace(/^`|`$/g, ''));
  const entries = tableAfter(reference, '### In the output file').map(([message, when, example, advice]) => ({
    message: message.replace(/^`|`$/g, ''), when, example, advice,
  }));
  checkCoverage(entries, ownTexts, header);
  const sections = entries.map(({message, when, example, advice}) => {
    const related = troubles.filter(([seen]) => seen.includes(message.replace(/^WORD/, '')));
    return `<section id="${messageAnchor(message.replace(/^WORD: /, ''))}">
<h2><code>ERROR: ${escape(message)}</code></h2>
<p>Raised when ${inline(when)}.${example ? ` For example: ${inline(example)}.` : ''}</p>
<p class="advice"><strong>What to do:</strong> ${inline(advice)}.</p>
${related.map(([seen, causes, fix]) => `<p><strong>When you see ${inline(seen)}:</strong> ${inline(withoutFiles(causes))}.
<strong>What to fix:</strong> ${inline(fix)}.</p>`).join('\n')}
</section>`;
  });
  return `<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; style-src 'self'">
<title>raeval: the operators, the messages and what to do about them</title>
<link rel="stylesheet" href="page.css">
</head>
<body class="help">
<main>
<h1>The operators, the messages of the output file, and what to do about them</h1>
<p><a href="index.html">Back to the page</a>.</p>
${languageSection(reference)}
<h2 id="messages">The messages</h2>
<p>The first fault ends a run with the line <code>ERROR: </code> and one of these messages.</p>
${sections.join('\n')}
</main>
</body>
</html>
`;
}
