// help.html, the page's own copy of the reference's (docs/reference.md)
// operators and conditions, each in a line, what they do with the order of
// rows and with duplicates, and its list of the messages of the output
// file: one entry per message, with what raises it, an example, what to do
// about it, and the rows of the reference's troubleshooting table that name
// it; and of the checker's guide's (docs/checker.md) kinds of mistake a hint
// names, an entry each. The page's explanations and hints link to these
// entries, which open from the page's folder with no network.
//
// The reference is the one source of the advice: each row of its message
// table says what to do. helpPage refuses to make a page in which a message
// of the engine (messages.h) has no entry, or an entry no advice, or a
// "Raised when" that stands for another entry's ("as ..."), and one in
// which a kind of mistake the checker names has no entry.
import {messageAnchor} from './anchor.mjs';

const escape = (text) => text.replaceAll('&', '&amp;').replaceAll('<', '&lt;').replaceAll('>', '&gt;');

// The guides' sections that help.html holds too, by their Markdown anchor:
// a link to one goes to help.html's copy.
const HELD = ['order-and-duplicates'];

// A table cell's Markdown as HTML: code spans, and links as their text, but
// those to a section help.html holds.
function inline(cell) {
  return escape(cell.replaceAll('\\|', '|'))
    .replace(/\[([^\]]*)\]\((?:reference\.md)?#([\w-]+)\)/g,
      (link, text, anchor) => (HELD.includes(anchor) ? `<a href="#${anchor}">${text}</a>` : link))
    .replace(/\[([^\]]*)\]\([^)]*\)/g, '$1')
    .replace(/`([^`]*)`/g, '<code>$1</code>');
}

// The rows of the first Markdown table after the heading, as cell lists.
function tableAfter(reference, heading) {
  const lines = reference.split('\n');
  let at = lines.indexOf(heading);
  if (at < 0) throw new Error(`help.mjs: no "${heading}" in the guide read`);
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

// The paragraphs and lists of a section of the guide, from its heading to
// the next, as HTML.
function sectionText(guide, heading) {
  const start = guide.indexOf(`\n${heading}\n`);
  if (start < 0) throw new Error(`help.mjs: no "${heading}" in the guide read`);
  const body = guide.slice(start + heading.length + 2).split(/\n#/)[0].trim();
  return body.split(/\n\n+/).map((block) => {
    if (!block.startsWith('- ')) return `<p>${inline(block.replace(/\s+/g, ' '))}</p>`;
    const items = block.split(/\n- /).map((item) => item.replace(/^- /, '').replace(/\s+/g, ' '));
    return `<ul>\n${items.map((item) => `<li>${inline(item)}</li>`).join('\n')}\n</ul>`;
  }).join('\n');
}

// The section of help.html on the operators and the conditions.
function languageSection(reference) {
  const item = ({form, says}) => `<li id="operator-${form.slice(0, form.indexOf('('))}"><code>${escape(form)}</code>: ${inline(says)}</li>`;
  return `<section id="operators">
<h2>The operators</h2>
<p>A query is a table's name, or an operator applied to queries:
<code>PROJECT(SELECT(Emp, GT(age, 30)), name)</code>.</p>
<ul>
${operatorsOf(reference).map(item).join('\n')}
</ul>
</section>
<section id="order-and-duplicates">
<h2>Order and duplicates</h2>
${sectionText(reference, '### Order and duplicates')}
</section>
<section id="conditions">
<h2>The conditions of SELECT</h2>
<p>An operand is a string in single quotes, an integer, or an attribute's name.</p>
<ul>
${conditionsOf(reference).map(({form, says}) => `<li><code>${escape(form)}</code>: holds when ${inline(says)}.</li>`).join('\n')}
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

// The section of help.html on the kinds of mistake a hint names, an entry
// each (id "mistake-NAME"), from the checker's guide's table; throws unless
// its kinds are those the checker names (kinds), each once.
function mistakesSection(checkerGuide, kinds) {
  const heading = '## The kinds of mistake a hint names';
  const rows = tableAfter(checkerGuide, heading).map(([kind, says, means]) => ({kind: kind.replace(/^`|`$/g, ''), says, means}));
  const listed = rows.map((row) => row.kind);
  const faults = [
    ...kinds.filter((kind) => !listed.includes(kind)).map((kind) => `the kind "${kind}" has no row in "${heading}"`),
    ...listed.filter((kind, i) => !kinds.includes(kind) || listed.indexOf(kind) !== i)
      .map((kind) => `the row "${kind}" of "${heading}" is no kind the checker names, or is there twice`),
  ];
  if (!kinds.length) faults.push('the checker names no kind of mistake');
  kinds.filter((kind, i) => kinds.indexOf(kind) !== i).forEach((kind) => faults.push(`the checker names "${kind}" twice`));
  if (faults.length) throw new Error('help.mjs: ' + faults.join('; '));
  return `<h2 id="mistakes">The kinds of mistake a hint names</h2>
<p>A hint of the page's exercises says what kind of mistake your query makes, in one of these sentences.</p>
${rows.map(({kind, says, means}) => `<section id="mistake-${kind}">
<h3>${inline(says)}</h3>
<p>${inline(means)}.</p>
</section>`).join('\n')}`;
}

// reference: docs/reference.md's text; header: src/model/messages.h's;
// checkerGuide: docs/checker.md's; hintKinds: the name of every kind of
// mistake a hint may say, from the checker's engine.
export function helpPage(reference, header, checkerGuide, hintKinds) {
  const troubles = tableAfter(reference, '## Troubleshooting');
  const ownTexts = tableAfter(reference, '### On standard output and standard error').map(([text]) => text.replace(/^`|`$/g, ''));
  const entries = tableAfter(reference, '### In the output file').map(([message, when, example, advice]) => ({
    message: message.replace(/^`|`$/g, ''), when, example, advice,
  }));
  checkCoverage(entries, ownTexts, header);
  const standIns = entries.filter(({when}) => /^as\b/.test(when));
  if (standIns.length) {
    throw new Error('help.mjs: say when these are raised in words of their own, not "as" another: ' +
      standIns.map(({message}) => message).join(', '));
  }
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
<title>raeval: the operators, the messages, the hints and what to do about them</title>
<link rel="stylesheet" href="page.css">
</head>
<body class="help">
<main>
<h1>The operators, the messages of the output file, the kinds of mistake the hints name, and what to do about them</h1>
<p><a href="index.html">Back to the page</a>.</p>
${languageSection(reference)}
<h2 id="messages">The messages</h2>
<p>The first fault ends a run with the line <code>ERROR: </code> and one of these messages.</p>
${sections.join('\n')}
${mistakesSection(checkerGuide, hintKinds)}
</main>
</body>
</html>
`;
}
