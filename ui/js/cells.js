// Entry cells: every editable text box that is not marked "plain" behaves like a
// spreadsheet cell (select on focus, type to replace, F2 or double-click to edit,
// Escape brings the value back, Enter commits, arrows move between cells).

/**
 * @typedef {Object} Box  a cell's place on the screen
 * @property {number} x
 * @property {number} y
 * @property {number} w
 * @property {number} h
 */

/**
 * The index of the nearest box in a direction: up and down look in the same column
 * (boxes that span the start's centre line), left and right in the same row.
 * @param {Box[]} boxes
 * @param {number} from
 * @param {'up'|'down'|'left'|'right'} dir
 * @returns {number} -1 when there is none
 */
function nearestCell(boxes, from, dir) {
  const a = boxes[from];
  const cx = a.x + a.w / 2;
  const cy = a.y + a.h / 2;
  let best = -1;
  let bestD = Infinity;
  boxes.forEach((b, i) => {
    if (i === from) return;
    const bx = b.x + b.w / 2;
    const by = b.y + b.h / 2;
    let d;
    if (dir === 'up' || dir === 'down') {
      if (cx < b.x || cx > b.x + b.w) return;
      d = dir === 'down' ? by - cy : cy - by;
    } else {
      if (cy < b.y || cy > b.y + b.h) return;
      d = dir === 'right' ? bx - cx : cx - bx;
    }
    if (d <= 0.5) return;
    if (d < bestD) {
      bestD = d;
      best = i;
    }
  });
  return best;
}

/** The event a screen raises on a focused cell whose value it wrote again. */
const RESELECT = 'cell-reselect';

/** @type {Object<string, 'up'|'down'|'left'|'right'>} */
const ARROWS = { ArrowUp: 'up', ArrowDown: 'down', ArrowLeft: 'left', ArrowRight: 'right' };

/** @param {EventTarget|null} t @returns {?HTMLInputElement} */
function cellOf(t) {
  if (!(t instanceof HTMLInputElement)) return null;
  if (t.classList.contains('plain') || t.readOnly || t.disabled) return null;
  if (!['text', 'search', 'password', ''].includes(t.type)) return null;
  return t;
}

/**
 * Gives every cell under root the cell behaviour, through event delegation.
 * @param {HTMLElement} root
 */
function installCells(root) {
  // `pending`: the value was cleared by Delete. The browser raises no change
  // event for a value set by a script, so the cell raises it itself when Enter
  // or leaving the cell commits the clearing.
  /** @type {WeakMap<HTMLInputElement, {before: string, editing: boolean, pending: boolean}>} */
  const state = new WeakMap();
  /** @param {HTMLInputElement} c */
  const st = (c) => {
    let s = state.get(c);
    if (!s) {
      s = { before: c.value, editing: false, pending: false };
      state.set(c, s);
    }
    return s;
  };
  /** @param {HTMLInputElement} c */
  const selectCell = (c) => {
    const s = st(c);
    s.before = c.value;
    s.editing = false;
    s.pending = false;
    c.select();
  };
  /** @param {HTMLInputElement} c */
  const commitPending = (c) => {
    const s = st(c);
    if (!s.pending) return;
    s.pending = false;
    if (c.value !== s.before) c.dispatchEvent(new Event('change', { bubbles: true }));
  };

  root.addEventListener('focusin', (e) => {
    const c = cellOf(e.target);
    if (c) selectCell(c);
  });
  // A screen that wrote a cell's value again while it kept the focus (after a
  // refusal, say) asks for it to be selected afresh, so that typing replaces it.
  root.addEventListener(RESELECT, (e) => {
    const c = cellOf(e.target);
    if (c) selectCell(c);
  });
  root.addEventListener('mousedown', (e) => {
    const c = cellOf(e.target);
    if (!c || st(c).editing) return;
    if (document.activeElement !== c) {
      e.preventDefault();
      c.focus();
    } else if (e.detail === 1) {
      e.preventDefault();
      c.select();
    }
  });
  root.addEventListener('dblclick', (e) => {
    const c = cellOf(e.target);
    if (!c) return;
    st(c).editing = true;
    const n = c.value.length;
    c.setSelectionRange(n, n);
  });
  root.addEventListener('paste', (e) => {
    const c = cellOf(e.target);
    if (c) st(c).editing = true;
  });
  root.addEventListener('input', (e) => {
    const c = cellOf(e.target);
    if (c && e.isTrusted) {
      st(c).editing = true;
      st(c).pending = false;
    }
  });
  root.addEventListener('focusout', (e) => {
    const c = cellOf(e.target);
    if (c) commitPending(c);
  });
  root.addEventListener('keydown', (e) => {
    const c = cellOf(e.target);
    if (!c) return;
    const s = st(c);
    if (e.key === 'F2') {
      e.preventDefault();
      s.editing = true;
      const n = c.value.length;
      c.setSelectionRange(n, n);
      return;
    }
    if (e.key === 'Escape') {
      if (!s.editing) return;
      e.preventDefault();
      e.stopPropagation();
      const changed = c.value !== s.before;
      s.pending = false;
      c.value = s.before;
      if (changed) c.dispatchEvent(new Event('input', { bubbles: true }));
      selectCell(c);
      return;
    }
    if (s.editing) return;
    if (e.key in ARROWS) {
      const keep = /** @type {?HTMLElement} */ (c.closest('[data-arrows]'))?.dataset.arrows;
      if (keep === 'all' || (keep === 'updown' && (e.key === 'ArrowUp' || e.key === 'ArrowDown'))) return;
      e.preventDefault();
      const cells = Array.from(root.querySelectorAll('input')).filter((x) => cellOf(x) && x.offsetParent !== null);
      const boxes = cells.map((x) => {
        const r = x.getBoundingClientRect();
        return { x: r.left, y: r.top, w: r.width, h: r.height };
      });
      const i = nearestCell(boxes, cells.indexOf(c), ARROWS[e.key]);
      if (i >= 0) cells[i].focus();
      return;
    }
    if (e.key === 'Home' || e.key === 'End') {
      e.preventDefault();
      return;
    }
    if (e.key === 'Delete') {
      e.preventDefault();
      if (c.value !== '') {
        c.value = '';
        s.pending = true;
        c.dispatchEvent(new Event('input', { bubbles: true }));
      }
      return;
    }
    if (e.key === 'Backspace' || (e.key.length === 1 && !e.ctrlKey && !e.metaKey && !e.altKey)) s.editing = true;
  });
  // The screen's own Enter runs first (bubbling from the cell); a cell that kept
  // the focus is selected again afterwards.
  document.addEventListener('keydown', (e) => {
    if (e.key !== 'Enter') return;
    const c = cellOf(e.target);
    if (!c || !root.contains(c)) return;
    commitPending(c);
    if (document.activeElement === c) selectCell(c);
  });
}

export { nearestCell, installCells, RESELECT };
