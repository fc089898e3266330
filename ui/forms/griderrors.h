#pragma once

// The errors the form layer's string grid reports to its user; what() is the
// UTF-8 message the error boundary shows, in Russian like the window.

#include "ui/forms/formtexts.h"

#include <stdexcept>

// A selection whose text would take more memory than a copy may: the
// clipboard is no place for it, a file is.
class ESelectionTooLarge : public std::runtime_error {
public:
  ESelectionTooLarge() : std::runtime_error(formtext::kSelectionTooLarge) {}
};
