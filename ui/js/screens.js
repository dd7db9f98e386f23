// Registers every screen module under its name.

import * as fmodels from './fmodels.js';
import * as formulation from './formulation.js';
import * as home from './home.js';
import * as importdata from './importdata.js';
import * as login from './login.js';

/** @param {(name: string, mod: Object) => void} register */
function registerAll(register) {
  register('importdata', importdata);
  register('login', login);
  register('home', home);
  register('fmodels', fmodels);
  register('formulation', formulation);
}

export { registerAll };
