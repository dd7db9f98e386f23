#!/usr/bin/env python3
"""Builds the starter data of ZARN (data/starter.json) from the feed reference.

    scripts/make_starter.py            write data/starter.json
    scripts/make_starter.py --check    also formulate the three formula models
                                       with zarn-lp and print the rations

The reference (data/reference/feed-reference.json, sources in its README) holds
as-fed compositions of common feed ingredients, broiler specifications and
PKR prices with their sources. The output is a complete data file (format
"ZARN data", version 4): 200 ingredient slots, 97 nutrient slots, 5 profiles,
5 plants, the first plant with five price lists and three broiler formula
models. The same reference always gives the same bytes.

--check writes the least-cost problem of each formula model as an MPS file,
solves it with zarn-lp (build/starter/src/lp/zarn-lp unless --lp names
another) and prints the ration. zarn-lp reports status and objective only, so
each inclusion rate is read off by two more solves with the cost held at its
optimum: the smallest and the largest rate the ingredient can take there. A
unique optimum gives one number; a tie shows as a range.
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
REFERENCE = os.path.join(ROOT, "data", "reference", "feed-reference.json")
OUTPUT = os.path.join(ROOT, "data", "starter.json")
ZARN_LP = os.path.join(ROOT, "build", "starter", "src", "lp", "zarn-lp")

INGREDIENT_SLOTS = 200
NUTRIENT_SLOTS = 97  # codes 4 to 100
PROFILE_SLOTS = 5
PLANT_SLOTS = 5

# Guar meal is left out: the reference knows only its CP and CF. A named row
# without ME, minerals or amino acids would formulate as if it had none of
# them, so a user who selects it would get a wrong ration without warning.
LEFT_OUT = "guar_meal"

# Short mill names for the reference ingredients, in code order (code 1 first).
NAMES = [
    ("maize", "Maize"),
    ("wheat", "Wheat"),
    ("rice_broken", "Rice Broken"),
    ("rice_polish", "Rice Polish"),
    ("dorb", "DORB"),
    ("wheat_bran", "Wheat Bran"),
    ("wheat_middlings", "Wheat Middlings"),
    ("sorghum", "Sorghum"),
    ("sbm44", "SBM 44"),
    ("sbm48", "SBM 48"),
    ("ffsoy", "Full Fat Soya"),
    ("canola_meal", "Canola Meal"),
    ("rapeseed_meal", "Rapeseed Meal"),
    ("sunflower_meal", "Sunflower Meal"),
    ("sunflower_meal_dh", "Sunflower Meal DH"),
    ("cottonseed_meal", "Cotton Seed Meal"),
    ("cottonseed_meal_hp", "Cotton Seed Meal HP"),
    ("groundnut_meal", "Groundnut Meal"),
    ("cgm60", "Corn Gluten 60"),
    ("cgf", "Corn Gluten Feed"),
    ("ddgs", "DDGS"),
    ("fish_meal", "Fish Meal 62"),
    ("fish_meal65", "Fish Meal 65"),
    ("mbm", "Meat & Bone Meal"),
    ("pbm", "Poultry By-Product Meal"),
    ("feather_meal", "Feather Meal"),
    ("soy_oil", "Soya Oil"),
    ("palm_oil", "Palm Oil"),
    ("poultry_fat", "Poultry Fat"),
    ("molasses", "Molasses"),
    ("limestone", "Limestone"),
    ("dcp", "DCP"),
    ("mcp", "MCP"),
    ("salt", "Salt"),
    ("nahco3", "Soda Bicarb"),
    ("lys_hcl", "L-Lysine HCl"),
    ("dl_met", "DL-Methionine"),
    ("l_thr", "L-Threonine"),
    ("l_val", "L-Valine"),
    ("l_arg", "L-Arginine"),
    ("l_trp", "L-Tryptophan"),
    ("l_ile", "L-Isoleucine"),
    ("choline60", "Choline Chloride 60"),
    ("vit_premix", "Vitamin Premix"),
    ("min_premix", "Mineral Premix"),
    ("phytase", "Phytase"),
    ("toxin_binder", "Toxin Binder"),
]

# Named nutrients: (code, name, unit, category, sub, where the value comes
# from). The names are the ones the notebook equations look for (EE, CF, Ash,
# Total P, Av. P, Na, K, Cl). Codes 18 to 47 are the amino-acid rows.
PROXIMATE, ENERGY, MINERALS, FATTY, AMINO = "Proximate", "Energy", "Minerals", "Fatty Acids", "Amino Acids"
NUTRIENTS = [
    (4, "DM", "%", PROXIMATE, "", ("nutrients", "dm_pct")),
    (5, "ME", "kcal/kg", ENERGY, "", ("nutrients", "me_kcal_kg")),
    (6, "CP", "%", PROXIMATE, "", ("nutrients", "cp_pct")),
    (7, "EE", "%", PROXIMATE, "", ("nutrients", "ee_pct")),
    (8, "CF", "%", PROXIMATE, "", ("nutrients", "cf_pct")),
    (9, "Ash", "%", PROXIMATE, "", ("nutrients", "ash_pct")),
    (10, "Ca", "%", MINERALS, "", ("nutrients", "ca_pct")),
    (11, "Total P", "%", MINERALS, "", ("nutrients", "p_total_pct")),
    (12, "Av. P", "%", MINERALS, "", ("nutrients", "p_avail_pct")),
    (13, "Na", "%", MINERALS, "", ("nutrients", "na_pct")),
    (14, "Cl", "%", MINERALS, "", ("nutrients", "cl_pct")),
    (15, "K", "%", MINERALS, "", ("nutrients", "k_pct")),
    (16, "Linoleic", "%", FATTY, "", ("nutrients", "linoleic_pct")),
    (18, "Lys", "%", AMINO, "Total", ("amino_acids_total_pct", "lys")),
    (19, "Met", "%", AMINO, "Total", ("amino_acids_total_pct", "met")),
    (20, "Met+Cys", "%", AMINO, "Total", ("amino_acids_total_pct", "met_cys")),
    (21, "Thr", "%", AMINO, "Total", ("amino_acids_total_pct", "thr")),
    (22, "Trp", "%", AMINO, "Total", ("amino_acids_total_pct", "trp")),
    (23, "Arg", "%", AMINO, "Total", ("amino_acids_total_pct", "arg")),
    (24, "Ile", "%", AMINO, "Total", ("amino_acids_total_pct", "ile")),
    (25, "Val", "%", AMINO, "Total", ("amino_acids_total_pct", "val")),
    (26, "D. Lys", "%", AMINO, "Digestible", ("amino_acids_digestible_pct", "lys")),
    (27, "D. Met", "%", AMINO, "Digestible", ("amino_acids_digestible_pct", "met")),
    (28, "D. Met+Cys", "%", AMINO, "Digestible", ("amino_acids_digestible_pct", "met_cys")),
    (29, "D. Thr", "%", AMINO, "Digestible", ("amino_acids_digestible_pct", "thr")),
]
# Amino acids change with crude protein (the notebook's CP carry-over).
CATEGORIES = [
    {"name": PROXIMATE, "cp": False, "subs": []},
    {"name": ENERGY, "cp": False, "subs": []},
    {"name": MINERALS, "cp": False, "subs": []},
    {"name": FATTY, "cp": False, "subs": []},
    {"name": AMINO, "cp": True, "subs": [{"name": "Total", "cp": False}, {"name": "Digestible", "cp": False}]},
]

# The broiler phases. Energy is the published diets' ME re-evaluated with this
# table's AMEn values (the reference README explains the calibration); Ca,
# Av. P, Na and the digestible Lys, Met, Met+Cys and Thr come from the
# published digestible example; total Trp, Arg, Ile and Val from NRC (1994).
# There is no CP minimum: with the synthetic amino acids capped, CP follows
# from the amino-acid limits (NRC treats CP as a surrogate).
PHASES = [
    # slot, name, code, reference phase, ME min, market rate per bag
    (1, "Broiler Starter", "BRS-01", "starter", 2853, 4250),
    (2, "Broiler Grower", "BRG-02", "grower", 2950, 4150),
    (3, "Broiler Finisher", "BRF-03", "finisher", 3058, 4050),
]
DIGESTIBLE_SPEC = [("ca_pct", "Ca"), ("p_avail_pct", "Av. P"), ("na_pct", "Na"),
                   ("dig_lys", "D. Lys"), ("dig_met", "D. Met"),
                   ("dig_met_cys", "D. Met+Cys"), ("dig_thr", "D. Thr")]
NRC_SPEC = [("trp", "Trp"), ("arg", "Arg"), ("ile", "Ile"), ("val", "Val")]

# The corn-soy ingredient selection of every formula model.
SELECTION = ["maize", "sbm44", "sbm48", "soy_oil", "limestone", "dcp", "mcp", "salt",
             "nahco3", "lys_hcl", "dl_met", "l_thr", "l_val", "l_arg", "l_trp", "l_ile",
             "choline60", "vit_premix", "min_premix", "phytase", "toxin_binder"]

# Items that carry 17 % sales tax in the price lists: processed minerals,
# additives and vegetable oils. Grains, oilseed meals and other farm
# by-products are quoted without GST.
GST_RATE = 17
GST_ITEMS = {"dcp", "mcp", "nahco3", "lys_hcl", "dl_met", "l_thr", "l_val", "l_arg",
             "l_trp", "l_ile", "choline60", "vit_premix", "min_premix", "phytase",
             "toxin_binder", "soy_oil", "palm_oil"}

# Groups for the price variations of the other lists.
GRAINS = {"maize", "wheat", "rice_broken", "rice_polish", "dorb", "wheat_bran",
          "wheat_middlings", "sorghum", "molasses", "cgf"}
LOCAL_MEALS = {"canola_meal", "rapeseed_meal", "sunflower_meal", "sunflower_meal_dh",
               "cottonseed_meal", "cottonseed_meal_hp", "groundnut_meal"}
IMPORTED = {"sbm44", "sbm48", "ffsoy", "cgm60", "ddgs", "fish_meal", "fish_meal65", "mbm",
            "pbm", "feather_meal", "soy_oil", "palm_oil", "lys_hcl", "dl_met", "l_thr",
            "l_val", "l_arg", "l_trp", "l_ile", "choline60", "vit_premix", "min_premix",
            "phytase", "toxin_binder", "dcp", "mcp"}

# Costing figures per 50 kg bag in PKR (places 1 to 22), then batch and bag
# weights. None leaves a place empty.
COST_BASE = [
    28, 36, 14, None, None, 16, 10, 45, 3, 8, 5,  # factory overheads 1.01 to 1.11
    16, 1, 4, 5, 2, 30, 4, 3, 2, 2, 50,           # admin and selling 2.01 to 2.11
    2000, 50,
]
# The starter is crumbled: more steam and power per bag.
COST_EXTRA = {1: {2: 4, 3: 6}, 2: {}, 3: {}}

PLANT_ID = "5a7e2c0d9b41f368"
LOGIN_USER = "admin"
FIRST_PASSWORD = "zarn2020"


def load_reference(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def clean(x):
    """A number as the data file should hold it: integers stay integers."""
    x = round(float(x), 6)
    return int(x) if x == int(x) else x


def codes_by_id(ref):
    ids = [i["id"] for i in ref["ingredients"]]
    named = [i for i, _ in NAMES]
    missing = set(ids) - set(named) - {LEFT_OUT}
    unknown = set(named) - set(ids)
    if missing or unknown or LEFT_OUT in named:
        sys.exit(f"make_starter: ingredient names out of step with the reference "
                 f"(missing {sorted(missing)}, unknown {sorted(unknown)})")
    return {ing: code for code, (ing, _) in enumerate(NAMES, start=1)}


def ingredients(ref, code_of):
    by_id = {i["id"]: i for i in ref["ingredients"]}
    rows = []
    for code in range(1, INGREDIENT_SLOTS + 1):
        row = {"code": code, "name": "", "eq": [False] * 9, "key": code}
        if code <= len(NAMES):
            ing, name = NAMES[code - 1]
            src = by_id[ing]
            row = {"code": code, "name": name, "category": src["category"], "eq": [False] * 9}
            for field, key in (("pellet_quality_factor", "pqf"), ("press_capacity_factor", "pcf"),
                               ("abrasiveness_factor", "af")):
                if src.get(field) is not None:
                    row[key] = clean(src[field])
            row["key"] = code
        rows.append(row)
    return rows


def nutrients():
    by_code = {n[0]: n for n in NUTRIENTS}
    rows = []
    for code in range(4, 4 + NUTRIENT_SLOTS):
        row = {"code": code, "name": ""}
        if code in by_code:
            _, name, unit, cat, sub, _ = by_code[code]
            row.update({"name": name, "unit": unit, "category": cat})
            if sub:
                row["sub"] = sub
        if 18 <= code <= 47:
            row["aminoAcid"] = True
        # DM, ME and CP keep key 0: they are never reordered.
        row["key"] = 0 if code <= 6 else code
        rows.append(row)
    return rows


def profile_values(ref, code_of):
    values = {}
    for src in ref["ingredients"]:
        if src["id"] == LEFT_OUT:
            continue
        row = {}
        for code, _, _, _, _, (group, key) in NUTRIENTS:
            v = (src.get(group) or {}).get(key)
            if v is not None:
                row[str(code)] = clean(v)
        if row:
            values[str(code_of[src["id"]])] = row
    return values


def spec_limits(ref, phase, me_min):
    name_code = {n[1]: n[0] for n in NUTRIENTS}
    dig = ref["specs"]["published_digestible_example"]["values"][phase]
    nrc = ref["specs"]["NRC1994_total_aa"]["values"][phase]
    limits = {name_code["ME"]: {"min": me_min}}
    for key, name in DIGESTIBLE_SPEC:
        limits[name_code[name]] = {"min": clean(dig[key]["min"])}
    for key, name in NRC_SPEC:
        limits[name_code[name]] = {"min": clean(nrc[key]["min"])}
    return {str(c): limits[c] for c in sorted(limits)}


def ingredient_limits(ref, code_of):
    lim = {}
    for ing, v in ref["inclusion_limits"]["fixed_rates"].items():
        lim[code_of[ing]] = {"min": clean(v["pct"]), "max": clean(v["pct"])}
    for ing, v in ref["inclusion_limits"]["max"].items():
        if ing in code_of:
            lim[code_of[ing]] = {"max": clean(v["pct"])}
    return {str(c): lim[c] for c in sorted(lim)}


def cost_profile(slot):
    cost = list(COST_BASE)
    for place, extra in COST_EXTRA.get(slot, {}).items():
        cost[place - 1] += extra
    return cost


def variation(index, spread):
    """A fixed, item-specific factor between 1 - spread and 1 + spread."""
    step = (index * 37) % 9 - 4  # -4 .. 4
    return 1 + spread * step / 4


def with_gst(ing, rate):
    """The list price including GST of an item whose rate (without GST) is given."""
    return round(rate * (1 + GST_RATE / 100), 2) if ing in GST_ITEMS else round(rate, 2)


def price_lists(ref, code_of):
    base = {ing: item["pkr_per_kg"] for ing, item in ref["prices"]["items"].items()
            if ing in code_of}

    def quarter(x):
        return round(x * 4) / 4

    def oct_rate(ing):
        if ing in GRAINS:
            return base[ing] * 0.95
        if ing in LOCAL_MEALS or ing in {"sbm44", "sbm48", "ffsoy", "cgm60", "ddgs"}:
            return base[ing] * 0.96
        return base[ing]

    def dec_rate(ing):
        if ing in GRAINS:
            return base[ing] * 1.04
        if ing in IMPORTED:
            return base[ing] * 1.06
        return base[ing] * 1.03

    lists = [
        # name, dates, rate of an ingredient or None when the list has no price
        ("Nov 2020 Market", "2020-11-29", lambda ing: base[ing]),
        ("Oct 2020 Market", "2020-10-31", oct_rate),
        ("Quote Lahore Grain Traders", "2020-11-26",
         lambda ing: quarter(base[ing] * variation(code_of[ing], 0.03))
         if ing in GRAINS or ing in LOCAL_MEALS else None),
        ("Quote Karachi Importers", "2020-11-27",
         lambda ing: quarter(base[ing] * variation(code_of[ing] + 3, 0.04))
         if ing in IMPORTED else None),
        ("Dec 2020 Budget", "2020-11-30", dec_rate),
    ]
    out = []
    for pos, (name, day, rate_of) in enumerate(lists):
        prices, gst, dates = {}, {}, {}
        for ing in sorted(base, key=lambda i: code_of[i]):
            rate = rate_of(ing)
            if rate is None:
                continue
            key = str(code_of[ing])
            prices[key] = clean(with_gst(ing, rate))
            if ing in GST_ITEMS:
                gst[key] = GST_RATE
            dates[key] = day
        pl = {"name": name, "inUse": pos == 0}
        if pos in (0, 1, 2, 3):
            pl["compare"] = True
        pl["prices"] = sort_codes(prices)
        if gst:
            pl["gst"] = sort_codes(gst)
        pl["dates"] = sort_codes(dates)
        out.append(pl)
    return out


def sort_codes(d):
    return {k: d[k] for k in sorted(d, key=int)}


def models(ref, code_of):
    ing_limits = ingredient_limits(ref, code_of)
    ing_sel = sorted(code_of[i] for i in SELECTION)
    nut_sel = [n[0] for n in NUTRIENTS]
    out = []
    for slot, name, code, phase, me_min, rate in PHASES:
        out.append({
            "slot": slot,
            "name": name,
            "code": code,
            "rate": rate,
            "rateDate": "29-Nov-2020",
            "cost": cost_profile(slot),
            "ingLimits": ing_limits,
            "nutLimits": spec_limits(ref, phase, me_min),
            "ingSel": ing_sel,
            "nutSel": nut_sel,
            "share": {1: 20, 2: 45, 3: 35}[slot],
        })
    return out


def empty_plant(slot):
    return {
        "id": f"plant{slot}",
        "name": "",
        "priceLists": [{"name": "", "inUse": False, "prices": {}, "dates": {}} for _ in range(5)],
        "models": [],
        "defaultCost": [None] * 24,
        "stock": {},
        "profile": 1,
        "own": {"gst": {}, "currencyCode": "PKR", "currencySymbol": "Rs"},
    }


def build(ref):
    code_of = codes_by_id(ref)
    fixed = ref["inclusion_limits"]["fixed_rates"]
    nut_code = {n[1]: n[0] for n in NUTRIENTS}
    plant = {
        "id": PLANT_ID,
        "name": "Lahore Mill",
        "priceLists": price_lists(ref, code_of),
        "models": models(ref, code_of),
        "defaultCost": cost_profile(2),
        "defaultIngSel": sorted(code_of[i] for i in SELECTION),
        "defaultNutSel": [n[0] for n in NUTRIENTS],
        "stock": {"production": 1000, "days": 15, "batch": 2000, "bag": 50},
        "profile": 1,
        "own": {
            "gst": {},
            "fixedValues": sort_codes({str(code_of[i]): clean(v["pct"]) for i, v in fixed.items()}),
            "compBatch": 2000,
            "compBag": 50,
            "compNuts": [nut_code[n] for n in ("ME", "CP", "CF", "Ca", "Av. P", "Na",
                                               "D. Lys", "D. Met", "D. Met+Cys", "D. Thr")],
            "cfpBatch": 2000,
            "cfpBag": 50,
            "currencyCode": "PKR",
            "currencySymbol": "Rs",
        },
    }
    profiles = [{"name": "Feed Tables (as fed)", "values": profile_values(ref, code_of)}]
    profiles += [{"name": "", "values": {}} for _ in range(PROFILE_SLOTS - 1)]
    return {
        "format": "ZARN data",
        "version": 4,
        "settings": {
            "registeredName": "Ravi Feed Mills (Pvt) Ltd",
            "password": FIRST_PASSWORD,
            "loginUser": LOGIN_USER,
            "currencyCode": "",
            "currencySymbol": "",
            "feedStore": "",
            "backup": "",
            "formSort": "by Weight",
            "rounding": 1,
            "gst": {},
            "print": {},
            "analysisPrint": {},
        },
        "ingredients": ingredients(ref, code_of),
        "nutrients": nutrients(),
        "profiles": profiles,
        "activeProfile": 1,
        "plants": [plant] + [empty_plant(s) for s in range(2, PLANT_SLOTS + 1)],
        "currentPlant": 1,
        "ingSort": "Codes",
        "nutSort": "Codes",
        "nutCategories": CATEGORIES,
        "import": {
            "file": "ZARN starter data",
            "when": "",
            "notes": [
                "Example data: as-fed compositions from the INRAE-CIRAD-AFZ and FEDNA feed "
                "tables, broiler specifications from NRC (1994) and a published corn-soy "
                "diet (Sci Rep 2024), PKR prices of November 2020 (several of them estimates).",
                "Replace the values with your own laboratory analyses and the prices with "
                "your current quotes before you formulate for production.",
            ],
        },
    }


# ---- the least-cost check -------------------------------------------------

def rate_per_kg(plant, code):
    """Price of the list in use without GST, or None."""
    for pl in plant["priceLists"]:
        if pl["inUse"]:
            price = pl["prices"].get(str(code))
            if not price:
                return None
            return price / (1 + pl.get("gst", {}).get(str(code), 0) / 100)
    return None


def problem(data, plant, model):
    """Columns, costs (per kg of feed at 1 % inclusion), bounds and rows."""
    prof = data["profiles"][data["activeProfile"] - 1]["values"]
    names = {i["code"]: i["name"] for i in data["ingredients"]}
    cols = []
    for code in model["ingSel"]:
        lim = model["ingLimits"].get(str(code), {})
        lo, hi = lim.get("min", 0), lim.get("max", 100)
        if lo > hi:
            hi = 100
        cols.append({"code": code, "name": names[code], "cost": (rate_per_kg(plant, code) or 0) / 100,
                     "lo": lo, "hi": hi})
    rows = []
    for code in model["nutSel"]:
        lim = model["nutLimits"].get(str(code))
        if not lim:
            continue
        coef = [prof.get(str(c["code"]), {}).get(str(code), 0) / 100 for c in cols]
        rows.append({"code": code, "coef": coef, "lo": lim.get("min"), "hi": lim.get("max")})
    return cols, rows


def write_mps(path, cols, rows, objective, cap=None):
    """objective: list of column costs. cap: (costs, limit) adds COST <= limit."""
    lines = ["NAME STARTER", "ROWS", " N OBJ", " E TOTAL"]
    for r in rows:
        lines.append(f" {'G' if r['lo'] is not None else 'L'} N{r['code']}")
    if cap:
        lines.append(" L CAP")
    lines.append("COLUMNS")
    for j, c in enumerate(cols):
        name = f"X{c['code']}"
        if objective[j]:
            lines.append(f" {name} OBJ {objective[j]!r}")
        lines.append(f" {name} TOTAL 1")
        for r in rows:
            if r["coef"][j]:
                lines.append(f" {name} N{r['code']} {r['coef'][j]!r}")
        if cap and cap[0][j]:
            lines.append(f" {name} CAP {cap[0][j]!r}")
    lines += ["RHS", " RHS TOTAL 100"]
    for r in rows:
        lines.append(f" RHS N{r['code']} {r['lo'] if r['lo'] is not None else r['hi']!r}")
    if cap:
        lines.append(f" RHS CAP {cap[1]!r}")
    ranges = [r for r in rows if r["lo"] is not None and r["hi"] is not None]
    if ranges:
        lines.append("RANGES")
        lines += [f" RNG N{r['code']} {r['hi'] - r['lo']!r}" for r in ranges]
    lines.append("BOUNDS")
    for c in cols:
        if c["lo"] == c["hi"]:
            lines.append(f" FX BND X{c['code']} {c['lo']!r}")
            continue
        if c["lo"]:
            lines.append(f" LO BND X{c['code']} {c['lo']!r}")
        lines.append(f" UP BND X{c['code']} {c['hi']!r}")
    lines.append("ENDATA")
    with open(path, "w", encoding="ascii") as f:
        f.write("\n".join(lines) + "\n")


def run_lp(lp, path):
    out = subprocess.run([lp, path], capture_output=True, text=True)
    if out.returncode != 0:
        sys.exit(f"make_starter: zarn-lp failed on {path}: {out.stderr.strip()}")
    fields = dict(line.split(" ", 1) for line in out.stdout.strip().splitlines())
    return fields["status"], float(fields["objective"])


def check(data, lp):
    if not os.access(lp, os.X_OK):
        sys.exit(f"make_starter: no solver at {lp}; build the zarn-lp target first")
    plant = data["plants"][data["currentPlant"] - 1]
    nut_names = {n["code"]: n["name"] for n in data["nutrients"]}
    prof = data["profiles"][data["activeProfile"] - 1]["values"]
    ok = True
    with tempfile.TemporaryDirectory() as tmp:
        for model in plant["models"]:
            cols, rows = problem(data, plant, model)
            costs = [c["cost"] for c in cols]
            path = os.path.join(tmp, f"model{model['slot']}.mps")
            write_mps(path, cols, rows, costs)
            status, cost = run_lp(lp, path)
            print(f"\n{model['name']}   {model['code']}: {status}")
            if status != "optimal":
                ok = False
                continue
            print(f"  cost {cost:.2f} Rs/kg  ({cost * 50:.0f} Rs per 50 kg bag of material; "
                  f"market rate {model['rate']})")
            cap = (costs, cost + 1e-9 * max(1, abs(cost)))
            irs = {}
            for j, c in enumerate(cols):
                unit = [0.0] * len(cols)
                unit[j] = 1.0
                write_mps(path, cols, rows, unit, cap)
                _, lo = run_lp(lp, path)
                unit[j] = -1.0
                write_mps(path, cols, rows, unit, cap)
                _, hi = run_lp(lp, path)
                irs[c["code"]] = (lo, -hi)
            total = 0.0
            for c in sorted(cols, key=lambda c: -irs[c["code"]][1]):
                lo, hi = irs[c["code"]]
                if hi < 5e-4:
                    continue
                total += lo
                ir = f"{lo:7.3f}" if hi - lo < 1e-3 else f"{lo:.3f}..{hi:.3f}"
                print(f"  {c['name']:<22} {ir}")
            print(f"  {'Total':<22} {total:7.3f}")
            values = []
            for code in model["nutSel"]:
                v = sum(prof.get(str(c), {}).get(str(code), 0) * irs[c][0] / 100 for c in irs)
                lim = model["nutLimits"].get(str(code), {})
                mark = "" if not lim else f" (min {lim['min']})" if "min" in lim else ""
                values.append(f"{nut_names[code]} {v:.3f}{mark}")
            for i in range(0, len(values), 4):
                print("  " + "; ".join(values[i:i + 4]))
    return ok


def dumps(value, indent=""):
    """JSON with one member per line, except that a list or object whose
    compact form fits in a short line stays on one line."""
    flat = json.dumps(value, ensure_ascii=False, separators=(", ", ": "))
    if not isinstance(value, (list, dict)) or len(indent) + len(flat) <= 120:
        return flat
    inner = indent + " "
    if isinstance(value, list):
        parts = [inner + dumps(v, inner) for v in value]
        return "[\n" + ",\n".join(parts) + "\n" + indent + "]"
    parts = [inner + json.dumps(k, ensure_ascii=False) + ": " + dumps(v, inner) for k, v in value.items()]
    return "{\n" + ",\n".join(parts) + "\n" + indent + "}"


def main():
    ap = argparse.ArgumentParser(description="Build data/starter.json from the feed reference.")
    ap.add_argument("--check", action="store_true", help="formulate the three models with zarn-lp")
    ap.add_argument("--lp", default=ZARN_LP, help="path of the zarn-lp program")
    ap.add_argument("--reference", default=REFERENCE)
    ap.add_argument("--output", default=OUTPUT)
    args = ap.parse_args()

    data = build(load_reference(args.reference))
    text = dumps(data) + "\n"
    with open(args.output, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    print(f"wrote {os.path.relpath(args.output, ROOT)} ({len(text)} bytes)")
    if args.check and not check(data, args.lp):
        sys.exit(1)


if __name__ == "__main__":
    main()
