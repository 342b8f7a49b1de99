// Fixed answers of the career and lightning screens for the front end's
// goldens: a week with two event days, two contract offers, three sponsors,
// two phone messages, the revenue of a team owner, and a lightning tier
// whose highlighted challenge is between a won and a locked one.
#include <initializer_list>

#include "ui/host/fenramessage.h"

namespace fenradraw {

bool CareerGoldAnswer(u32 handler, u32 message, const FenraMessage& in, FenraMessage* out) {
  const int a = in.GetIntField(0);
  const auto ints = [&](std::initializer_list<int> v) {
    for (int x : v) out->AddInt(x);
  };
  const auto texts = [&](std::initializer_list<const char*> v) {
    for (const char* x : v) out->AddStringCopy(x);
  };
  switch (handler) {
    case 1:
      if (message == 2) ints({5});
      else if (message == 9) ints({1500000});
      else if (message == 60) ints({0});
      else if (message == 3) {
        const int day = in.GetIntField(1);
        const bool q = day == 1, r = day == 3;
        ints({q || r ? -1 : 0, r ? -1 : 0});
        texts({q ? "Qualify" : r ? "Race" : "", r ? "Heat" : ""});
        out->AddBool(q || r);
        out->AddBool(0);
      } else if (message == 7 || message == 50) {
      } else {
        return false;
      }
      return true;
    case 3:
      if (message == 1) ints({2, 1});
      else if (message == 0) {
        ints({a + 1});
        texts({a == 0 ? "Week 5, Monday" : "Week 4, Friday", a == 0 ? "Sponsor Offer" : "Welcome Aboard"});
        ints({a == 0 ? 1 : 2});
      } else if (message != 9 && message != 10) {
        return false;
      }
      return true;
    case 35:
      if (message != 0) return false;
      out->AddBool(0);
      ints({20000, 3000, 45000, 12000, 100000, 156000, 0});
      return true;
    case 200:
      if (message == 0 || message == 15) ints({message == 0 ? 0 : 250});
      else if (message == 14) {
        ints({12, 34});
        texts({"Late Charge", "Tobin Ferrowcliff", "Saltmere 300", "Saltmere Oval"});
        ints({0, 70});
      } else if (message == 12) {
        texts({"Twelve laps left and you are", "back in 14th. Carve through", "the field and take the lead",
               "before the white flag flies.", " ", " "});
      } else if (message == 13) {
        ints({a + 5, a == 0 ? 1 : 0, a == 2 ? 1 : 0, 1, a == 2 ? 0 : 1});
      } else if (message != 3 && message != 4 && message != 5 && message != 2) {
        return false;
      }
      return true;
    case 201:
      if (message != 0) return false;
      texts({"Late Charge", "Pass car #4", "Don't be passed", " ", " ", " "});
      ints({2});
      return true;
    case 0: return message == 13 || message == 26;
    default: return false;
  }
}

}  // namespace fenradraw
