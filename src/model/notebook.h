// The nutrient notebook: saving one nutrient value of an ingredient in the
// active profile, with the nine derived nutrients recomputed and, when the
// user agrees, a change of DM, EE or CP carried over to the rest of the
// ingredient's values.
#ifndef ZARN_MODEL_NOTEBOOK_H_
#define ZARN_MODEL_NOTEBOOK_H_

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "model/data.h"

namespace zarn::model {

// One of the nine equations, in the order of Ingredient::Eq: the nutrient it
// writes (matched by name without regard to case), the inputs it involves
// and its formula as the database screen shows them.
struct Equation {
  std::string_view Target;
  std::string_view Involved;
  std::string_view Shown;
};

extern const std::array<Equation, kEquations> kNotebookEquations;

// Which follow-up questions a save of value for nutrient nut of ingredient
// ing asks: DM (code 4), a nutrient named exactly "EE" and CP (code 6) ask
// when the active profile holds a value other than 0 for it and the value
// changes (no value counts as 0). Changes nothing.
NotebookPrompts NotebookCheck(const Data& d, std::int64_t ing, std::int64_t nut, Number value);

// A value of the ingredient's row that an answer of Yes to a question
// changes: the nutrient's code, its value in the active profile now and its
// value after the save.
struct NotebookChange {
  std::int64_t Nut = 0;
  Number Old{}, New{};

  friend bool operator==(const NotebookChange&, const NotebookChange&) = default;
};

// For each question: the values of the row whose saved value differs between
// the answers Yes and No, in code order; empty for a question that is not
// asked or whose answer changes nothing. Computed by the save itself, so the
// figures are the ones a save stores. Changes nothing.
struct NotebookChanges {
  std::vector<NotebookChange> DM{}, EE{}, CP{};
};
NotebookChanges NotebookPreview(const Data& d, std::int64_t ing, std::int64_t nut, Number value,
                                const NotebookPrompts& asked);

// Saves value (no value removes it) for nutrient nut (4 or more) of
// ingredient ing (1 or more) in the active profile; the lists grow to both
// codes. Then the switched-on equations of the ingredient are evaluated in
// order, and with yesDM / yesEE / yesCP a change of DM scales every other
// value, a change of EE moves ME by a quarter of its relative change, and a
// change of CP scales the nutrients that change with CP. Stored values of 0
// are removed from the ingredient's row; a value that is not finite is never
// stored (a value given as such changes nothing).
void NotebookSave(Data& d, std::int64_t ing, std::int64_t nut, Number value, bool yesDM, bool yesEE, bool yesCP);

// Used within the data store: equation index (0 ... 8) over a row of values
// by nutrient code (element 0 is code 4); a missing input counts as 0.
Number evalEquation(const Data& d, int index, const std::vector<Number>& row);

}  // namespace zarn::model

#endif  // ZARN_MODEL_NOTEBOOK_H_
