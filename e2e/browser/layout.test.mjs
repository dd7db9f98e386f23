// Every screen of the first-use path at the two window sizes: the whole stage
// in the window, centred, without scroll bars, no text cut off and nothing
// overlapping. The screenshots are the ones to look at for the design.
import assert from 'node:assert/strict';
import {
  SIZES, USER, PASSWORD, apiCall, atHome, checkFit, openMultiblend, layoutFaults, screenTest, screenshotPrefix, waitText,
} from './harness.mjs';

screenshotPrefix('layout');

/** The checks of one drawn state. */
async function checkLayout(page) {
  await checkFit(page);
  assert.deepEqual(await layoutFaults(page), []);
}

/**
 * The states to look at, in the order the program goes through them; `setup`
 * brings the program there through the API once, before the first size.
 */
const STATES = [
  {
    name: 'import data',
    open: (page) => page.getByRole('button', { name: 'START WITH ZARN DATA' }).waitFor(),
  },
  {
    name: 'login',
    setup: () => apiCall('starter', {}),
    open: (page) => page.getByRole('heading', { name: 'WELCOME' }).waitFor(),
  },
  {
    name: 'home',
    setup: () => apiCall('login', { user: USER, password: PASSWORD }),
    open: atHome,
  },
  {
    name: 'formula models',
    open: async (page) => {
      await atHome(page);
      await page.getByRole('button', { name: 'Formulation', exact: true }).click();
      await page.locator('.lb-row').filter({ hasText: 'Broiler Starter' }).waitFor();
    },
  },
  {
    name: 'formulation',
    setup: async () => {
      const models = await apiCall('formulation/models');
      const slot = models.data.models.find((m) => m.name === 'Broiler Starter').slot;
      assert.equal((await apiCall('formulation/new', { slot })).ok, true);
      assert.equal((await apiCall('formulation/formulate', {})).ok, true);
    },
    // With a formulation open, Formulation on Home goes back to the list; the
    // list opens the model again and Formulate draws the result.
    open: async (page) => {
      await atHome(page);
      await page.getByRole('button', { name: 'Formulation', exact: true }).click();
      await page.locator('.lb-row').filter({ hasText: 'Broiler Starter' }).dblclick();
      await page.getByRole('button', { name: 'FORMULATE' }).click();
      await waitText(page.locator('.status-bar'), 'Formulation completed.');
    },
  },
  {
    name: 'not feasible',
    open: async (page) => {
      await atHome(page);
      await page.getByRole('button', { name: 'Formulation', exact: true }).click();
      await page.locator('.lb-row').filter({ hasText: 'Broiler Starter' }).dblclick();
      const cell = page.locator('input[data-target="nut"][data-code="6"][data-field="min"]');
      await cell.click();
      await page.keyboard.type('60');
      await page.keyboard.press('Enter');
      await waitText(page.locator('.status-bar'), 'Input accepted.');
      await page.getByRole('button', { name: 'FORMULATE' }).click();
      await page.getByRole('heading', { name: 'FORMULA IS NOT FEASIBLE' }).waitFor();
      await page.locator('.sol-pane .summary').waitFor();
    },
  },
  {
    name: 'analysis models',
    open: async (page) => {
      await atHome(page);
      await page.getByRole('button', { name: 'Formula Analysis', exact: true }).click();
      await page.locator('.lb-row').filter({ hasText: 'Broiler Starter' }).waitFor();
    },
  },
  {
    name: 'analysis',
    open: async (page) => {
      await atHome(page);
      await page.getByRole('button', { name: 'Formula Analysis', exact: true }).click();
      await page.locator('.lb-row').filter({ hasText: 'Broiler Starter' }).dblclick();
      await waitText(page.locator('.status-bar'), 'Enter the IR % or Weight Kg of the ingredients.');
      const cell = page.locator('input[data-target="ing"][data-code="1"][data-field="ir"]');
      await cell.click();
      await page.keyboard.type('60');
      await page.keyboard.press('Enter');
      await waitText(page.locator('.status-bar'), 'Analysis updated.');
    },
  },
  {
    name: 'formulation store',
    // Two saved rations of the formulation above, the first made current.
    setup: async () => {
      assert.equal((await apiCall('formulation/save', { model: false, current: true, stay: true })).ok, true);
      assert.equal((await apiCall('formulation/save', { model: false, current: false })).ok, true);
    },
    open: async (page) => {
      await atHome(page);
      await page.getByRole('button', { name: 'Feed Store', exact: true }).click();
      await page.getByRole('button', { name: 'FORMULATION STORE' }).click();
      await page.locator('tr[data-i="1"]').click();
      await page.getByRole('button', { name: 'PREVIEW' }).click();
      await page.locator('[data-role="preview"] tr.total').waitFor();
    },
  },
  {
    name: 'ration comparison',
    setup: async () => {
      const files = (await apiCall('store/formulations')).data.rows.map((r) => r.file);
      for (const [i, file] of files.entries()) {
        assert.equal((await apiCall('comparison/load', { n: i + 1, kind: 'ration', file })).ok, true);
      }
    },
    open: async (page) => {
      await atHome(page);
      await page.getByRole('button', { name: 'Formula Comparison', exact: true }).click();
      await page.getByRole('button', { name: 'COMPARE SELECTED RATIONS' }).click();
      await page.locator('th.comp-head').first().waitFor();
    },
  },
  {
    name: 'stock projection',
    open: async (page) => {
      await atHome(page);
      await page.getByRole('button', { name: 'Stock Projection', exact: true }).click();
      await page.getByRole('heading', { name: 'RATION PLAN' }).waitFor();
    },
  },
  {
    name: 'parametric',
    open: async (page) => {
      await atHome(page);
      await page.getByRole('button', { name: 'Formulation', exact: true }).click();
      await page.locator('.lb-row').filter({ hasText: 'Broiler Starter' }).dblclick();
      await page.getByRole('button', { name: 'FORMULATE' }).click();
      await waitText(page.locator('.status-bar'), 'Formulation completed.');
      await page.getByRole('button', { name: 'PARAMETRIC' }).click();
      const row = page.locator('tr[data-param="0"]');
      await row.locator('[data-p="code"]').selectOption({ label: 'ME' });
      await row.locator('[data-p="start"]').fill('2800');
      await row.locator('[data-p="step"]').fill('50');
      await page.getByRole('button', { name: 'RUN' }).click();
      await waitText(page.locator('.pm [data-role="status"]'), /5 formulations in/);
    },
  },
  {
    name: 'multiblend',
    open: async (page) => {
      await openMultiblend(page, ['Broiler Starter', 'Broiler Grower', 'Broiler Finisher']);
      await page.getByRole('button', { name: 'FORMULATE ALL' }).click();
      await waitText(page.locator('[data-role="took"]'), /Formulated in/);
    },
  },
];

for (const st of STATES) {
  for (const size of SIZES) {
    screenTest(`${st.name} ${size[0]}x${size[1]}`, async ({ page }) => {
      await st.open(page);
      await checkLayout(page);
    }, { size, before: size === SIZES[0] ? st.setup : undefined });
  }
}
