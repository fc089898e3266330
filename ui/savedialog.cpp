/*
 * Asks for the file to save through the shared file dialog and turns the kind picked into cell
 * texts or full values. The kind is an index into two parallel arrays, and that index is what the
 * settings keep.
 */
#include "ui/savedialog.h"

#include "ui/forms/filedialog.h"
#include "ui/remembered.h"
#include "ui/uitexts.h"

#include <iterator>

namespace {

// Reordering these changes what a number kept by an earlier run means.
constexpr FileKind kKinds[] = {
    {uitext::kSaveFilterCsv, "csv"}, {uitext::kSaveFilterCsvFull, "csv"},
    {uitext::kSaveFilterTsv, "tsv"}, {uitext::kSaveFilterTsvFull, "tsv"},
    {uitext::kSaveFilterAll, ""},
};
// Whether each kind takes the full values in place of the cells' texts.
constexpr bool kFullValues[] = {false, true, false, true, false};
static_assert(std::size(kFullValues) == std::size(kKinds));

constexpr QStandardPaths::StandardLocation kStartIn[] = {
    QStandardPaths::DocumentsLocation};

} // namespace

SaveMemory RememberedSave() {
  const int kind = remembered::Number(remembered::kSaveKind, 0);
  // With five kinds, a kept 5 or -1 falls back to 0.
  return {remembered::Text(remembered::kSaveFolder),
          kind >= 0 && kind < int(std::size(kKinds)) ? kind : 0};
}

SaveChoice AskSaveFile(QWidget *parent, SaveMemory &memory, bool selection) {
  const FileAnswer answer = AskFileToSave(
      parent,
      {selection ? uitext::kSaveSelectionTitle : uitext::kSaveTitle, kKinds,
       memory.kind, uitext::kSaveDefaultName, kStartIn},
      memory.folder);
  // No name: return before the settings are written.
  if (answer.file.isEmpty())
    return {};
  if (answer.kind >= 0)
    memory.kind = answer.kind;
  remembered::SetText(remembered::kSaveFolder, memory.folder);
  remembered::SetNumber(remembered::kSaveKind, memory.kind);
  // A negative kind must not index the array; it means texts, while 3 gives full values.
  return {answer.file, answer.kind >= 0 && kFullValues[answer.kind]};
}
