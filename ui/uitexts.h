#pragma once

// Every text the program's window shows that is not the core's (those are
// in tabulation/messages.*, the form layer's in ui/forms/formtexts.h):
// captions, the plot's words, the progress dialog, the save dialog and the
// messages of the window's own actions. UTF-8, in Russian like the window.

namespace uitext {

// The main window.
inline constexpr char kWindowTitle[] = "ЛР№ 2. Пример 2.2. Циклы.";
inline constexpr char kCompute[] = "Вычислить";
inline constexpr char kExit[] = "Выход";
inline constexpr char kPlotAction[] = "График";
// Put before the system's reason when the plot's library will not load.
inline constexpr char kPlotUnavailable[] =
    "График недоступен: не загружается его библиотека: ";
inline constexpr char kSaveAction[] = "Сохранить…";
inline constexpr char kPictureMissing[] =
    "Рисунок с формулами не найден в программе";

// What a screen reader says of the window's parts beyond their captions
// (the fields are named by their labels, «a =» and so on).
inline constexpr char kFieldADescription[] = "Начало интервала";
inline constexpr char kFieldBDescription[] = "Конец интервала";
inline constexpr char kFieldHDescription[] = "Шаг по x";
inline constexpr char kFieldNDescription[] = "Число членов ряда S(x)";
// The table's view of full values («Полные значения», Ctrl+Shift+F), and
// what each column's header then says after its name.
inline constexpr char kFullValuesAction[] = "Полные значения";
inline constexpr char kFullValuesHeader[] = " (полные)";

// The help: F1 anywhere in the window.
inline constexpr char kHelpTitle[] = "Справка — таблица ряда";
inline constexpr char kHelpAction[] = "Справка";
inline constexpr char kHelpPage[] = ":/help.html";

inline constexpr char kGridName[] = "Таблица значений";
inline constexpr char kGridDescription[] =
    "Столбцы x, Y(x), S(x) и |Y(x) − S(x)|, по строке на каждое x. Стрелки "
    "с Shift выбирают ячейки, Ctrl+A — все; Ctrl+C копирует, Ctrl+S "
    "сохраняет в файл, F2 открывает график; клавиша контекстного меню — "
    "действия таблицы.";
inline constexpr char kPictureName[] = "Формулы задания";
inline constexpr char kPictureDescription[] =
    "S от x равно сумме по k от 1 до n: минус единица в степени k плюс 1, "
    "умноженная на x в степени 2k и делённая на произведение 2k на 2k минус "
    "1. Y от x равно x, умноженному на арктангенс x, минус натуральный "
    "логарифм квадратного корня из 1 плюс x в квадрате.";
inline constexpr char kStateDescription[] =
    "Итог последнего вычисления, записи в файл или копирования";

// The tooltip of row 1 left stale from the walk before, when the last walk
// gave no row.
inline constexpr char kStaleRowNote[] =
    "Строка предыдущего вычисления: последнее вычисление не дало ни одной "
    "строки";

// A late action whose memory the budget cannot spare.
inline constexpr char kNoMemoryForPlot[] =
    "Недостаточно памяти, чтобы построить график. Закройте другие программы "
    "или вычислите таблицу поменьше.";
inline constexpr char kNoMemoryForSave[] =
    "Недостаточно памяти, чтобы сохранить таблицу. Закройте другие "
    "программы или вычислите таблицу поменьше.";
// A walk stopped for memory; %d is the rows the table kept (printf).
inline constexpr char kTableFullFormat[] =
    "Недостаточно памяти для новых строк таблицы: вычисление остановлено, "
    "в таблице строк: %d.";

// The line under «Выход» on the last walk: its rows, then how it ended;
// %1 the rows, or the x of the last row (QString::arg).
inline constexpr char kStateRows[] = "Строк: %1";
inline constexpr char kStateRunning[] = "идёт вычисление…";
inline constexpr char kStateCompleted[] = "вычисление завершено";
// A walk that gave no row: its first x, a, is not below b + h (a sign, as
// words would read the Latin a as the Russian «а»).
inline constexpr char kStateNoRowDue[] = "a\u00a0≥\u00a0b\u00a0+\u00a0h";
inline constexpr char kStateCancelled[] = "вычисление отменено";
inline constexpr char kStateCancelledAt[] = "отменено после x = %1";
inline constexpr char kStateError[] = "остановлено ошибкой";
inline constexpr char kStateErrorAfter[] = "остановлено ошибкой после x = %1";
inline constexpr char kStateOutOfMemory[] = "остановлено: не хватило памяти";
// Then, on a line of its own, the last save or copy since that walk, short
// enough for the line's width, said in full in the line's tooltip with the
// file's path; %1 the rows (QString::arg).
inline constexpr char kStateSaving[] = "идёт запись файла…";
inline constexpr char kStateSaved[] = "в файле: %1";
// After kStateSaved or kStateCopied, for a part of the table selected.
inline constexpr char kStateOfSelection[] = " (выделение)";
inline constexpr char kStateSavedTip[] = "В файл записано строк: %1\n%2";
inline constexpr char kStateSaveCancelled[] = "запись файла отменена";
inline constexpr char kStateSaveFailed[] = "файл не записан";
inline constexpr char kStateCopying[] = "идёт копирование…";
inline constexpr char kStateCopied[] = "в буфере: %1";
inline constexpr char kStateCopiedTip[] =
    "В буфер обмена скопировано строк: %1";
inline constexpr char kStateCopyCancelled[] = "копирование отменено";
inline constexpr char kStateCopyFailed[] = "ничего не скопировано";
// Then, for a CSV of more lines than a spreadsheet's sheet has, a line of
// its own, and its words in full in the tooltip.
inline constexpr char kStateSheetRows[] =
    "лист вмещает лишь 1\u00a0048\u00a0576 строк";
inline constexpr char kSheetRowsCopyTip[] =
    "Электронные таблицы вставляют на лист только первые 1\u00a0048\u00a0576 "
    "строк; в буфере обмена — все.";
// The tooltips' line for a part of the table.
inline constexpr char kSelectionTip[] = "Только выделенные ячейки.";
inline constexpr char kSheetRowsTip[] =
    "Электронные таблицы читают из CSV только первые 1\u00a0048\u00a0576 "
    "строк; сам файл записан целиком.";

// The progress of a long walk, a long save or a long copy: the dialog's
// title, the rows so far (of how many), the time left and the share done;
// %1 and %2 the numbers (QString::arg).
inline constexpr char kComputingTable[] = "Вычисление таблицы";
inline constexpr char kWritingFile[] = "Запись файла";
inline constexpr char kCopyingCells[] = "Копирование ячеек";
inline constexpr char kProgressRows[] = "Строк: %1";
inline constexpr char kProgressRowsOf[] = "Строк: %1 из %2";
inline constexpr char kTimeLeftUnknown[] = "Осталось: оценивается…";
inline constexpr char kTimeLeftSeconds[] = "Осталось: около %1 с";
inline constexpr char kTimeLeftMinutes[] = "Осталось: около %1 мин";
inline constexpr char kTimeLeftMinutesSeconds[] = "Осталось: около %1 мин %2 с";
inline constexpr char kTimeLeftHours[] = "Осталось: около %1 ч %2 мин";
inline constexpr char kProgressPercent[] = "%1\u00a0%";
inline constexpr char kCancel[] = "Отмена";

// Saving the table.
inline constexpr char kSaveTitle[] = "Сохранить таблицу";
// The same dialog when the cells selected, a part of the table, are saved.
inline constexpr char kSaveSelectionTitle[] = "Сохранить выделенные ячейки";
inline constexpr char kSaveDefaultName[] = "таблица.csv";
// The kinds of file: the cells' texts as the table shows them, or full
// values.
inline constexpr char kSaveFilterCsv[] = "CSV, как в таблице (*.csv)";
inline constexpr char kSaveFilterCsvFull[] = "CSV, полные значения (*.csv)";
inline constexpr char kSaveFilterTsv[] =
    "Текст с табуляциями, как в таблице (*.tsv *.txt)";
inline constexpr char kSaveFilterTsvFull[] =
    "Текст с табуляциями, полные значения (*.tsv *.txt)";
inline constexpr char kSaveFilterAll[] = "Все файлы, как в таблице (*)";
// One of the two at a time: the file is written from the table's rows.
inline constexpr char kSaveWhileWalking[] =
    "Таблица ещё вычисляется: сохраните её, когда вычисление закончится.";
inline constexpr char kWalkWhileSaving[] =
    "Таблица ещё записывается в файл: нажмите «Вычислить», когда запись "
    "закончится, или отмените её.";
inline constexpr char kWalkWhileCopying[] =
    "Таблица ещё копируется в буфер обмена: нажмите «Вычислить», когда "
    "копирование закончится, или отмените его.";

// The plot.
inline constexpr char kPlotTitle[] = "График: Y(x), S(x) и |Y(x) − S(x)|";
inline constexpr char kZeroDifferences[] = "|Y − S| = 0 (на нижней линии)";
inline constexpr char kTermsTip[] =
    "Число членов ряда S(x) на графике; таблица не меняется";
inline constexpr char kTermsLabel[] = "Членов ряда n =";
// %1 the slider's largest n (QString::arg).
inline constexpr char kTermsSliderTip[] =
    "Число членов ряда S(x) на графике: от 0 до 20 по одному, дальше "
    "шагами 10–20 % до %1; любое n — в поле слева";
// What a screen reader says of the plot's parts.
inline constexpr char kValuesChartName[] = "График Y(x) и S(x)";
inline constexpr char kDifferencesChartName[] =
    "График |Y(x) − S(x)| на логарифмической шкале";
inline constexpr char kChartsDescription[] =
    "Ctrl+S сохраняет график в файл, Ctrl+C копирует его как рисунок, "
    "Esc закрывает окно";
inline constexpr char kNoteDescription[] =
    "Что сейчас считается или почему не удалось";
// The plot of a table without rows; %1 why (QString::arg): no walk yet,
// one going on, or the last one's end before its first row.
inline constexpr char kNoRowsToPlot[] = "В таблице нет строк: %1";
inline constexpr char kNoWalkYet[] = "нажмите «Вычислить» в главном окне";
inline constexpr char kNoRowsYet[] = "вычисление ещё идёт";
inline constexpr char kCancelledBeforeRows[] =
    "вычисление отменено до первой строки";
inline constexpr char kErrorBeforeRows[] =
    "вычисление остановлено ошибкой до первой строки";
inline constexpr char kNoMemoryForRows[] =
    "не хватило памяти для первой строки";
// %1 the n, %2 the percent done (QString::arg).
inline constexpr char kComputingS[] = "Считается S(x) при n = %1… %2 %";

// The plot as a file, or a picture on the clipboard.
inline constexpr char kSavePlotAction[] = "Сохранить график…";
inline constexpr char kCopyPlotAction[] = "Копировать график";
inline constexpr char kSavePlotTitle[] = "Сохранить график";
inline constexpr char kPlotDefaultName[] = "график.png";
inline constexpr char kPlotFilterPng[] = "Рисунок PNG (*.png)";
inline constexpr char kPlotFilterSvg[] = "Векторный рисунок SVG (*.svg)";
inline constexpr char kPlotFilterPdf[] = "Документ PDF (*.pdf)";
// The plot window's note after a save; %1 the file (QString::arg).
inline constexpr char kPlotSaved[] = "График сохранён в файл «%1».";
// %1 the file, %2 why (QString::arg).
inline constexpr char kPlotFileFailed[] =
    "Не удалось сохранить график в файл «%1»: %2";
inline constexpr char kPlotFileKinds[] =
    "имя файла должно кончаться на .png, .svg или .pdf";
// %1 x %2 the least size of the charts (QString::arg).
inline constexpr char kPlotTooSmall[] = "график не меньше %1x%2 точек";
inline constexpr char kNoMemoryForPlotPicture[] =
    "Недостаточно памяти для рисунка графика. Закройте другие программы или "
    "уменьшите окно графика.";

} // namespace uitext
