// Two keyboards with fixed rules for the keyboard service tests: one refuses
// 'A' and 'a', the other the digits; both validate every text with 1.
#pragma once
#include "ui/host/uiservice.h"

class TestKeyboardNoAC : public Keyboard::AbstractC {
 public:
  explicit TestKeyboardNoAC(const Keyboard::DataT* data) : AbstractC(data) {}
  u8 IsKeyEnabled(char key, u8) override { return key != 'A' && key != 'a'; }
  int ValidateText(char**, char**, char**) override { return 1; }
};

class TestKeyboardNoDigitsC : public Keyboard::AbstractC {
 public:
  explicit TestKeyboardNoDigitsC(const Keyboard::DataT* data) : AbstractC(data) {}
  u8 IsKeyEnabled(char key, u8) override { return key < '0' || key > '9'; }
  int ValidateText(char**, char**, char**) override { return 1; }
};

// The set-up a keyboard is created from.
class TestKeyboardDataC : public Service::CreateInstanceDataInterfaceC {
 public:
  explicit TestKeyboardDataC(const Keyboard::DataT& d) : data(d) {}
  Keyboard::DataT data;
};

// Create functions for Keyboard::Register (data: a TestKeyboardDataC).
Service::InterfaceC* TestKeyboardNoACreate(const Service::CreateInstanceDataInterfaceC* data);
Service::InterfaceC* TestKeyboardNoDigitsCreate(const Service::CreateInstanceDataInterfaceC* data);
// How many test keyboards exist now.
int TestKeyboardsAlive();
