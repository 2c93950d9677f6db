// The column of the installer's steps, the current one marked, the finished ones checked and one
// that did not get done crossed, as in the graphical window.
#pragma once

#include <vector>

#include "host/terminal/finalcut.h"

namespace host::terminal {

class StepList final : public finalcut::FWidget {
 public:
  explicit StepList(finalcut::FWidget* parent);

  void setSteps(std::vector<finalcut::FString> titles);
  void setCurrent(std::size_t index);
  // A step before the current one that did not get done.
  void setFailed(std::size_t index, bool failed);
  // Where the first title goes, inside the column.
  void setTextOrigin(const finalcut::FPoint& origin);

 private:
  void draw() override;

  std::vector<finalcut::FString> titles_;
  std::size_t current_ = 0;
  std::vector<bool> failed_;
  finalcut::FPoint origin_{1, 1};
};

}  // namespace host::terminal
