// The column of the installer's steps, the current one marked and the finished ones checked, as
// in the graphical window.
#pragma once

#include <vector>

#include "host/terminal/finalcut.h"

namespace host::terminal {

class StepList final : public finalcut::FWidget {
 public:
  explicit StepList(finalcut::FWidget* parent);

  void setSteps(std::vector<finalcut::FString> titles);
  void setCurrent(std::size_t index);
  // Where the first title goes, inside the column.
  void setTextOrigin(const finalcut::FPoint& origin);

 private:
  void draw() override;

  std::vector<finalcut::FString> titles_;
  std::size_t current_ = 0;
  finalcut::FPoint origin_{1, 1};
};

}  // namespace host::terminal
