// The page's entry: registers every screen under its name and starts the stage.

import * as amodels from './amodels.js';
import * as analysis from './analysis.js';
import * as cfp from './cfp.js';
import * as comp from './comp.js';
import * as compview from './compview.js';
import * as database from './database.js';
import * as feedstore from './feedstore.js';
import * as fmodels from './fmodels.js';
import * as formulation from './formulation.js';
import { screens as tools } from './ftools.js';
import * as home from './home.js';
import * as importdata from './importdata.js';
import * as login from './login.js';
import * as models from './models.js';
import * as multiblend from './multiblend.js';
import * as parametrics from './parametrics.js';
import * as prices from './prices.js';
import * as ratios from './ratios.js';
import * as selection from './selection.js';
import { register, start } from './stage.js';
import * as stock from './stock.js';
import * as storenav from './storenav.js';

register('importdata', importdata);
register('login', login);
register('home', home);
register('database', database);
register('fmodels', fmodels);
register('formulation', formulation);
register('amodels', amodels);
register('analysis', analysis);
register('feedstore', feedstore);
register('storenav', storenav);
register('comp', comp);
register('compview', compview);
register('stock', stock);
register('cfp', cfp);
register('parametrics', parametrics);
register('multiblend', multiblend);
register('prices', prices);
register('ratios', ratios);
register('models', models);
register('selection', selection);
for (const [name, mod] of Object.entries(tools)) register(name, mod);

if (typeof document !== 'undefined' && document.getElementById('stage')) start();
