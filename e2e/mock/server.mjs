// A stand-in for the program's API, answering with records shaped like the real
// ones, so that the screens can be drawn and looked at before every endpoint
// exists. Serves ../../ui like the program does. Not a test of the server.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize } from 'node:path';
import { fileURLToPath } from 'node:url';

const UI = fileURLToPath(new URL('../../ui/', import.meta.url));
const TOKEN = 'e2e0000000000000000000000000000a';
const TYPES = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.css': 'text/css; charset=utf-8', '.svg': 'image/svg+xml' };

const st = { hasData: false, loggedIn: false, work: null };
const ING = [[1, 'Maize', 62, 0, 60, 58.4], [2, 'Soybean Meal 46%', 30, 0, 40, 112.5], [3, 'Rice Polish', 0, 0, 10, 44.2],
  [4, 'Canola Meal', 0, 0, 8, 78], [5, 'Fish Meal 54%', 2, 0, 4, 215], [6, 'Soy Oil', 2.1, 0, 5, 420], [7, 'Limestone', 1.2, 0, 3, 9.5],
  [8, 'DCP', 1.6, 0, 3, 165], [9, 'Salt', 0.3, 0.3, 0.3, 18], [10, 'DL-Methionine', 0.25, 0, 1, 1450], [11, 'L-Lysine HCl', 0.3, 0, 1, 690],
  [12, 'Vitamin-Mineral Premix', 0.25, 0.25, 0.25, 980]];
const NUT = [[4, 'DM', '%', 88.6, null, null], [5, 'ME', 'kcal/kg', 2985, 2950, 3050], [6, 'CP', '%', 22.1, 22, 23], [7, 'Fat', '%', 4.8, null, 7],
  [8, 'Fibre', '%', 3.4, null, 4.5], [9, 'Calcium', '%', 0.95, 0.9, 1.05], [10, 'Av. Phosphorus', '%', 0.47, 0.45, 0.5], [11, 'Sodium', '%', 0.17, 0.16, 0.2],
  [12, 'Lysine', '%', 1.32, 1.3, null], [13, 'Methionine', '%', 0.58, 0.55, null], [14, 'Meth + Cys', '%', 0.95, 0.94, null], [15, 'Threonine', '%', 0.86, 0.83, null]];

function view(solved, status) {
  const w = st.work;
  const ings = w.ings.map(([code, name, ir, min, max, rate]) => ({ code, name, ir: solved ? ir : null, weight: solved ? ir * 20 : null,
    min, max, rate, cost: solved ? rate * 50 * ir / 100 : 0, ...(min === max ? { fixed: true } : {}), ...(solved && ir === max ? { maxHit: true } : {}) }));
  const nuts = w.nuts.map(([code, name, unit, value, min, max]) => ({ code, name, unit, value: solved ? value : 0, min, max,
    ...(name === 'Calcium' ? { relation: '=> Av. Phosphorus x 2.0000', actual: 2.0213 } : {}), ...(solved && min !== null && value <= min * 1.0001 ? { minHit: true } : {}) }));
  const material = ings.reduce((s, r) => s + r.cost, 0);
  const total = ings.reduce((s, r) => s + (r.ir ?? 0), 0);
  return { context: { plant: 'Lahore Feed Mill', profile: 'Standard Profile', priceList: 'July Prices' }, name: 'Broiler Starter', remarks: '',
    date: '15-12-2025', tag: 'P1R1', batch: 2000, bag: 50, market: 4500, model: 1, ings, nuts, totalIR: total, totalWeight: total * 20,
    costing: { material, foh: 310.5, market: 4500, perKg: material / 50, perBatch: material / 50 * 2000, ...(solved ? { savings: 4500 - material - 310.5 } : {}) },
    solved, formulated: solved && total > 99.95, seconds: 0.004, status, sort: 'by Codes', rounding: null, currency: 'Rs', auto: false, loaded: false, saved: false,
    reformulated: false, quality: solved ? [{ name: 'Pellet Quality Factor', value: 4.62, status: 'Marg' }, { name: 'Press Capacity Factor', value: 5.3, status: 'Satisf' },
      { name: 'Abrassiveness Factor', value: 3.1, status: 'Non-Abbr' }] : [],
    ...(solved ? { drivers: [{ code: 5, name: 'Fish Meal 54%', max: 4, saving: 6.42 }, { code: 3, name: 'Rice Polish', max: 10, saving: 1.08 }] }
      : { driversNote: 'Formulate to see the cost driver ingredients.' }) };
}

const routes = {
  'GET session': () => ({ plantChanged: '', note: '', hasData: st.hasData, waiting: false, today: '15-12-2025', loggedIn: st.loggedIn,
    name: st.hasData ? 'AL-NOOR FEEDS' : 'ZARN USER', starter: true, zarnFolder: false }),
  'POST starter': () => (st.hasData ? { msg: 'ZARN already has its data.' } : ((st.hasData = true), { ok: true })),
  'POST login': (b) => {
    const right = b.user === 'admin' && b.password === 'zarn2020';
    if (b.check) return { correct: right };
    if (!right) return { msg: 'Please Enter Correct Information' };
    st.loggedIn = true;
    return { ok: true };
  },
  'GET home': () => ({ welcome: 'AL-NOOR FEEDS', today: '15-12-2025', plant: 'Lahore Feed Mill', profile: 'Standard Profile', priceList: 'July Prices',
    feedStore: 'C:\\Users\\nutrition\\Documents\\ZARN FOLDER\\FEED STORE', backup: '', currency: { code: 'PKR', name: 'Pakistani Rupee', symbol: 'Rs' },
    lastHome: 'formulation', notes: null, waiting: false, shortcut: true }),
  'POST home/go': () => null,
  'GET formulation/models': () => ({ plant: 'Lahore Feed Mill', profile: 'Standard Profile', priceList: 'July Prices', open: false, currency: 'Rs',
    models: [{ slot: 1, name: 'Broiler Starter', code: 'BS-01', ings: 12, nuts: 12, ratios: 1, market: 4500, lastSaved: 'Broiler Starter»trial»15-12-2025-10-04-AM»P1R1.xlsx', savedDate: '15-12-2025-10-04-AM', savedRemarks: 'trial' },
      { slot: 2, name: 'Broiler Grower', code: 'BG-02', ings: 12, nuts: 11, ratios: 1, market: 4300 },
      { slot: 3, name: 'Broiler Finisher', code: 'BF-03', ings: 11, nuts: 11, ratios: 0, market: 4150 }] }),
  'POST formulation/new': () => ((st.work = { ings: ING.map((r) => [...r]), nuts: NUT.map((r) => [...r]) }), view(false, 'Set ingredient and nutrient limits, then select Formulate.')),
  'POST formulation/edit': (b) => {
    const v = String(b.value).trim().replace(',', '.');
    if (v !== '' && !Number.isFinite(Number(v))) return { msg: 'Enter a numeric value.' };
    const rows = b.target === 'ing' ? st.work.ings : st.work.nuts;
    const row = rows.find((r) => r[0] === b.code);
    if (row) row[b.target === 'ing' ? (b.field === 'min' ? 3 : b.field === 'max' ? 4 : 5) : (b.field === 'min' ? 4 : 5)] = v === '' ? null : Number(v);
    return view(false, 'Input accepted. Select Formulate to update the solution.');
  },
  'POST formulation/formulate': () => {
    const cp = st.work.nuts.find((r) => r[1] === 'CP');
    if (cp[4] !== null && cp[4] > 30) {
      return { feasible: false, violations: [{ kind: 'min', code: 6, name: 'CP', limit: cp[4], value: 27.412 }, { kind: 'ratio', code: 9, name: 'Calcium', limit: 2, value: 1.8731, text: '=> Av. Phosphorus x 2.0000' }],
        view: view(true, 'Formula is infeasible: some values violate their limits.') };
    }
    return { feasible: true, view: view(true, 'Formulation completed.') };
  },
  'POST formulation/solutions': (b) => ({ currency: 'Rs', solutions: { code: b.code, name: 'CP', unit: '%', kind: b.kind, more: true, target: 32, value: 27.412, reach: 29.8, alone: true,
    sources: [{ code: 5, name: 'Fish Meal 54%', content: 54, rate: 215, ir: 4, max: 4, atMax: true, lever: 'max', fix: 'feasible', limit: 9.214, newIR: 9.214, cost: 3580.22 },
      { code: 2, name: 'Soybean Meal 46%', content: 46, rate: 112.5, ir: 40, max: 40, atMax: true, lever: 'max', fix: 'meets', limit: 48.31 }],
    database: [{ code: 31, name: 'Corn Gluten Meal 60%', content: 60, rate: 190, ir: 0, lever: 'add', fix: 'feasible', need: 6.5, newIR: 7.1, cost: 3610.4 }] } }),
  'POST formulation/infeasible': (b) => view(true, b.keep ? 'Infeasible result kept.' : 'Infeasible result cleared. Change the limits, then select Formulate.'),
  'POST formulation/exit': () => null,
  'POST ping': () => ({ dataVersion: 0 }),
  'POST close-request': () => null,
};

const server = createServer(async (req, res) => {
  const url = new URL(req.url, 'http://x');
  if (url.pathname === '/reset') {
    Object.assign(st, { hasData: false, loggedIn: false, work: null });
    return res.end('ok');
  }
  if (url.pathname.startsWith('/api/')) {
    if (req.headers['x-zarn-token'] !== TOKEN) {
      res.writeHead(403, { 'Content-Type': 'text/plain' });
      return res.end('forbidden');
    }
    let body = '';
    for await (const c of req) body += c;
    const h = routes[`${req.method} ${url.pathname.slice(5)}`];
    if (!h) {
      res.writeHead(404);
      return res.end('404 page not found\n');
    }
    const out = h(body ? JSON.parse(body) : {});
    res.writeHead(200, { 'Content-Type': 'application/json; charset=utf-8' });
    return res.end(JSON.stringify(out && out.msg ? { ok: false, message: out.msg } : { ok: true, data: out ?? null }) + '\n');
  }
  const rel = normalize(url.pathname === '/' ? 'index.html' : url.pathname.slice(1)).replace(/^(\.\.[/\\])+/, '');
  try {
    const data = await readFile(join(UI, rel));
    res.writeHead(200, { 'Content-Type': TYPES[extname(rel)] || 'application/octet-stream', 'Cache-Control': 'no-store' });
    res.end(data);
  } catch {
    res.writeHead(404);
    res.end('404 page not found\n');
  }
});
server.listen(0, '127.0.0.1', () => console.log(`http://127.0.0.1:${server.address().port}/?t=${TOKEN}`));
