// A text engine that shapes every row whole: the rows the word at a time shaping must give, for the tests
// and the benchmark.
#pragma once

#include "render/text_engine.h"

namespace quilldeck::test {

class WholeRowEngine : public TextEngine {
 public:
  WholeRowEngine() { ShapeEveryRowWhole(); }
};

}  // namespace quilldeck::test
