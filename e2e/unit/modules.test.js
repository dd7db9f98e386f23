// The shape of the page's modules, read from their source: the import graph has
// no cycle, the entry is imported by nobody, the views stay free of the DOM, and
// every request names its endpoint as a whole literal.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { test } from 'node:test';

const dir = new URL('../../ui/js/', import.meta.url);
const ENTRY = 'app.js';
/** The client itself passes paths along in variables. */
const CLIENT = ['api.js', 'client.js'];

/**
 * The relative modules a source imports: static imports (single or many lines),
 * side-effect imports and re-exports. JSDoc `import('...')` types are not imports.
 * @param {string} text
 * @returns {string[]}
 */
function importsOf(text) {
  const out = [];
  const re = /^[ \t]*(?:import|export)\b[^;'"]*?['"](\.\/[^'"]+)['"]/gm;
  for (const m of text.matchAll(re)) out.push(m[1].slice(2));
  return out;
}

/**
 * A cycle of the graph as the path that closes it (first module repeated at the
 * end), or null.
 * @param {Map<string, string[]>} graph
 * @returns {?string[]}
 */
function findCycle(graph) {
  const state = new Map(); // 1 on the path, 2 done
  const path = [];
  const visit = (n) => {
    if (state.get(n) === 2) return null;
    if (state.get(n) === 1) return [...path.slice(path.indexOf(n)), n];
    state.set(n, 1);
    path.push(n);
    for (const m of graph.get(n) || []) {
      const c = visit(m);
      if (c) return c;
    }
    path.pop();
    state.set(n, 2);
    return null;
  };
  for (const n of graph.keys()) {
    const c = visit(n);
    if (c) return c;
  }
  return null;
}

/** Source without its comments (block comments and whole-line // comments). @param {string} text */
function code(text) {
  return text.replace(/\/\*[\s\S]*?\*\//g, '').replace(/^\s*\/\/.*$/gm, '');
}

const files = readdirSync(dir).filter((f) => f.endsWith('.js')).sort();
const sources = new Map(files.map((f) => [f, readFileSync(new URL(f, dir), 'utf8')]));
const graph = new Map(files.map((f) => [f, importsOf(sources.get(f))]));

test('imports are read from every form of the statement', () => {
  const text = [
    "import { a } from './a.js';",
    'import {',
    '  b,',
    '  c,',
    "} from './bc.js';",
    "import * as d from './d.js';",
    "import './side.js';",
    "export { e } from './e.js';",
    "import assert from 'node:assert';",
    "/** @type {import('./typeonly.js').T} */",
    "// import { old } from './old.js';",
    "const s = 'import x from ./no.js';",
  ].join('\n');
  assert.deepEqual(importsOf(text), ['a.js', 'bc.js', 'd.js', 'side.js', 'e.js']);
});

test('a cycle is found and shown as its path', () => {
  const cases = [
    { name: 'three modules round', graph: { a: ['b'], b: ['c'], c: ['a'] }, want: ['a', 'b', 'c', 'a'] },
    { name: 'a module importing itself', graph: { a: ['a'] }, want: ['a', 'a'] },
    { name: 'a cycle below the start', graph: { top: ['x'], x: ['y'], y: ['x'] }, want: ['x', 'y', 'x'] },
    { name: 'a diamond is no cycle', graph: { a: ['b', 'c'], b: ['d'], c: ['d'], d: [] }, want: null },
    { name: 'no imports', graph: { a: [], b: [] }, want: null },
  ];
  for (const c of cases) assert.deepEqual(findCycle(new Map(Object.entries(c.graph))), c.want, c.name);
});

test('the page modules import each other without a cycle', () => {
  for (const [f, deps] of graph) {
    for (const d of deps) assert.ok(sources.has(d), `${f} imports ${d}, which is not in ui/js`);
  }
  const cycle = findCycle(graph);
  assert.equal(cycle, null, `import cycle: ${cycle?.join(' -> ')}`);
});

test('index.html loads the entry module alone, and no module imports it', () => {
  const html = readFileSync(new URL('../index.html', dir), 'utf8');
  const scripts = [...html.matchAll(/<script\b[^>]*\bsrc="([^"]+)"/g)].map((m) => m[1]);
  assert.deepEqual(scripts, ['js/' + ENTRY]);
  const importers = [...graph].filter(([, deps]) => deps.includes(ENTRY)).map(([f]) => f);
  assert.deepEqual(importers, []);
});

test('views and what they import touch no DOM, so they run under node', () => {
  const touchesDom = (f) => /\b(document|window|location|navigator|fetch)\b/.test(code(sources.get(f)));
  const views = files.filter((f) => f.endsWith('_view.js'));
  assert.ok(views.length >= 3, 'the screens keep their views in *_view.js files');
  for (const v of views) {
    const seen = new Set();
    const walk = (f) => {
      if (seen.has(f)) return;
      seen.add(f);
      assert.ok(!touchesDom(f), `${v} depends on ${f}, which touches the DOM`);
      (graph.get(f) || []).forEach(walk);
    };
    walk(v);
  }
});

test('every request names its endpoint as a whole string literal', () => {
  // The literal is the whole path, or the path and a "?" that a query follows.
  const whole = /^\s*'[a-z0-9/_-]+'\s*[,)]|^\s*'[a-z0-9/_-]+\?[^']*'/;
  let seen = 0;
  for (const f of files.filter((x) => !CLIENT.includes(x))) {
    const text = code(sources.get(f));
    for (const m of text.matchAll(/(?<![.\w])(call|api|callFeature|callToEnd)\(/g)) {
      const rest = text.slice(m.index + m[0].length, m.index + m[0].length + 120);
      seen++;
      assert.match(rest, whole, `${f}: ${m[1]}(${rest.split('\n')[0]}`);
    }
  }
  assert.ok(seen > 20, 'the scan finds the page\'s requests');
});
