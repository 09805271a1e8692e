#include "saver_scripts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "avm1_asm.h"

namespace swfw {

namespace {

// Pieces of action source that each push one value.
std::string Num(double v) {
  char b[40];
  std::snprintf(b, sizeof b, "push %.10g", v);
  return b;
}
std::string Str(const std::string& s) { return "push \"" + s + "\""; }
std::string Var(const std::string& name) { return "push \"" + name + "\"; getvariable"; }
std::string Member(const std::string& obj, const std::string& name) { return obj + "\npush \"" + name + "\"; getmember"; }
std::string Op(const std::string& a, const std::string& b, const char* op) { return a + "\n" + b + "\n" + op; }

std::string Args(const std::vector<std::string>& args) {
  std::string s;
  for (auto it = args.rbegin(); it != args.rend(); ++it) s += *it + "\n";
  return s + Num(static_cast<double>(args.size())) + "\n";
}
// obj.name(args), its value pushed.
std::string Method(const std::string& obj, const std::string& name, const std::vector<std::string>& args) {
  return Args(args) + obj + "\npush \"" + name + "\"; callmethod";
}
std::string Function(const std::string& name, const std::vector<std::string>& args) {
  return Args(args) + "push \"" + name + "\"; callfunction";
}
std::string Math(const char* fn, const std::string& arg) { return Method(Var("Math"), fn, {arg}); }
std::string Do(const std::string& pushed) { return pushed + "\npop\n"; }
std::string SetVar(const std::string& name, const std::string& value) { return Str(name) + "\n" + value + "\nsetvariable\n"; }
std::string SetMember(const std::string& obj, const std::string& name, const std::string& value) {
  return obj + "\npush \"" + name + "\"\n" + value + "\nsetmember\n";
}
// _root.method(args) as a statement.
std::string Draw(const std::string& method, const std::vector<std::string>& args) {
  return Do(Method(Var("_root"), method, args));
}
std::string Array(const std::vector<double>& v) {
  std::vector<std::string> items;
  for (double d : v) items.push_back(Num(d));
  std::string s;
  for (auto it = items.rbegin(); it != items.rend(); ++it) s += *it + "\n";
  return s + Num(static_cast<double>(v.size())) + "; initarray";
}

// A circle of eight quadratic arcs round (cx, cy), the pen ending where it began.
std::string Circle(double cx, double cy, double r) {
  const double kPi = 3.14159265358979323846;
  double k = r / std::cos(kPi / 8);
  std::string s = Draw("moveTo", {Num(cx + r), Num(cy)});
  for (int i = 1; i <= 8; ++i) {
    double a = i * kPi / 4, m = a - kPi / 8;
    s += Draw("curveTo", {Num(cx + k * std::cos(m)), Num(cy + k * std::sin(m)), Num(cx + r * std::cos(a)), Num(cy + r * std::sin(a))});
  }
  return s;
}

void Export(Tags* tags, uint16_t id, const std::string& name) {
  std::vector<uint8_t> body = {1, 0, static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8)};
  body.insert(body.end(), name.begin(), name.end());
  body.push_back(0);
  tags->Raw(56, body);  // ExportAssets
}

void Starfield(int w, int h, Tags* tags) {
  tags->Background(Rgb(0x000010));
  ShapeBuilder dot;
  dot.Rectangle(0, 0, 80, 80, dot.SolidFill(Rgb(0xFFFFFF)));  // 4 x 4 pixels
  tags->Shape(1, dot);
  Tags star;
  star.Place(1, 1, Matrix());
  star.ShowFrame();
  tags->Sprite(2, star);
  Export(tags, 2, "star");
  std::string self = Var("this");
  // Each star moves right by its speed and comes back in on the left.
  std::string move = SetMember(self, "_x", Op(Member(self, "_x"), Member(self, "speed"), "add2")) +
                     Num(w) + "\n" + Member(self, "_x") + "\nless2; not; if done\n" +
                     SetMember(self, "_x", Op(Member(self, "_x"), Num(w), "subtract")) + "done:\n";
  std::string s = "push 0; storeregister 1; pop\nl:\n" +
                  Method(Var("_root"), "attachMovie", {Str("star"), Op(Str("s"), "push r:1", "add2"), "push r:1"}) +
                  "\nstoreregister 2; pop\n" +
                  SetMember("push r:2", "_x", Op(Method(Var("Math"), "random", {}), Num(w), "multiply")) +
                  SetMember("push r:2", "_y", Op(Method(Var("Math"), "random", {}), Num(h), "multiply")) +
                  SetMember("push r:2", "speed", Op(Num(1), Op(Method(Var("Math"), "random", {}), Num(5), "multiply"), "add2")) +
                  "push r:2; push \"onEnterFrame\"; function \"\" {\n" + move + "}; setmember\n" +
                  "push r:1; increment; storeregister 1; push 60; less2; if l\nstop\n";
  avm1asm::DoAction(*tags, avm1asm::Asm(s));
  tags->ShowFrame();
}

void Clock(int w, int h, Tags* tags) {
  tags->Background(Rgb(0x000000));
  double cx = w / 2.0, cy = h / 2.0, r = std::min(w, h) * 0.4;
  const double kRad = 3.14159265358979323846 / 180;
  // hand(degrees, length, width, colour): a line from the centre, 0 at twelve o'clock.
  std::string hand = "function hand deg len wid col {\n" +
                     Draw("lineStyle", {Var("wid"), Var("col"), Num(100)}) + Draw("moveTo", {Num(cx), Num(cy)}) +
                     SetVar("rad", Op(Var("deg"), Num(kRad), "multiply")) +
                     Draw("lineTo", {Op(Num(cx), Op(Math("sin", Var("rad")), Var("len"), "multiply"), "add2"),
                                     Op(Num(cy), Op(Math("cos", Var("rad")), Var("len"), "multiply"), "subtract")}) +
                     "}\n";
  std::string tick = "function tick {\n" + Draw("clear", {}) +
                     SetVar("d", "push 0; push \"Date\"; newobject") +
                     SetVar("hr", Method(Var("d"), "getHours", {})) + SetVar("mn", Method(Var("d"), "getMinutes", {})) +
                     SetVar("sc", Method(Var("d"), "getSeconds", {})) +
                     Draw("lineStyle", {Num(4), Num(0xC0C0C0), Num(100)}) + Draw("beginFill", {Num(0x203060), Num(100)}) +
                     Circle(cx, cy, r) + Draw("endFill", {}) +
                     Do(Function("hand", {Op(Op(Op(Var("hr"), Num(12), "modulo"), Op(Var("mn"), Num(60), "divide"), "add2"), Num(30), "multiply"),
                                          Num(r * 0.5), Num(10), Num(0xFFFFFF)})) +
                     Do(Function("hand", {Op(Op(Var("mn"), Op(Var("sc"), Num(60), "divide"), "add2"), Num(6), "multiply"),
                                          Num(r * 0.75), Num(6), Num(0xFFFF00)})) +
                     Do(Function("hand", {Op(Var("sc"), Num(6), "multiply"), Num(r * 0.85), Num(2), Num(0xFF0000)})) +
                     "}\n";
  std::string s = hand + tick + Do(Function("tick", {})) + SetMember(Var("_root"), "onEnterFrame", Var("tick")) + "stop\n";
  avm1asm::DoAction(*tags, avm1asm::Asm(s));
  tags->ShowFrame();
}

void Pattern(int w, int h, Tags* tags) {
  tags->Background(Rgb(0x000000));
  double cx = w / 2.0, cy = h / 2.0, r = std::min(w, h) * 0.45;
  std::string box = "push \"matrixType\", \"box\", \"x\", 0, \"y\", 0, \"w\", " + std::to_string(w) + ", \"h\", " +
                    std::to_string(h) + ", \"r\", 0, 6; initobject";
  std::string s = Draw("beginGradientFill", {Str("linear"), Array({0x000080, 0x800000}), Array({100, 100}), Array({0, 255}), box}) +
                  Draw("moveTo", {Num(0), Num(0)}) + Draw("lineTo", {Num(w), Num(0)}) + Draw("lineTo", {Num(w), Num(h)}) +
                  Draw("lineTo", {Num(0), Num(h)}) + Draw("endFill", {});
  // petal(i): from the centre out along 30 i degrees, 10 degrees either
  // side, its tip a curve; gold for even i, sky blue for odd.
  const double kRad = 3.14159265358979323846 / 180;
  auto at = [&](const std::string& degrees, double radius, const char* fn, double centre) {
    return Op(Num(centre), Op(Math(fn, Op(degrees, Num(kRad), "multiply")), Num(radius), "multiply"), "add2");
  };
  std::string deg = Op(Var("i"), Num(30), "multiply");
  std::string lo = Op(deg, Num(10), "subtract"), hi = Op(deg, Num(10), "add2");
  std::string petal = "function petal i {\n"
                      "push \"col\", 52479; setvariable\n" +
                      Var("i") + "\npush 2; modulo; push 0; equals2; not; if odd\n"
                      "push \"col\", 16763904; setvariable\n"
                      "odd:\n" +
                      Draw("beginFill", {Var("col"), Num(100)}) + Draw("moveTo", {Num(cx), Num(cy)}) +
                      Draw("lineTo", {at(lo, r * 0.85, "cos", cx), at(lo, r * 0.85, "sin", cy)}) +
                      Draw("curveTo", {at(deg, r * 1.05, "cos", cx), at(deg, r * 1.05, "sin", cy), at(hi, r * 0.85, "cos", cx),
                                       at(hi, r * 0.85, "sin", cy)}) +
                      Draw("endFill", {}) + "}\n";
  s += petal + "push 0; storeregister 1; pop\nl:\n" + Do(Function("petal", {"push r:1"})) +
       "push r:1; increment; storeregister 1; push 12; less2; if l\n";
  // The hub: red, ringed in white.
  s += Draw("lineStyle", {Num(6), Num(0xFFFFFF), Num(100)}) + Draw("beginFill", {Num(0xFF0000), Num(100)}) +
       Circle(cx, cy, r * 0.15) + Draw("endFill", {}) + "stop\n";
  avm1asm::DoAction(*tags, avm1asm::Asm(s));
  tags->ShowFrame();
}

}  // namespace

bool ScriptedSaver(const std::string& name, int width, int height, Tags* tags, std::string* why) {
  if (name == "starfield") Starfield(width, height, tags);
  else if (name == "clock") Clock(width, height, tags);
  else if (name == "pattern") Pattern(width, height, tags);
  else {
    *why = "--scripted needs starfield, clock or pattern, not \"" + name + "\"";
    return false;
  }
  return true;
}

}  // namespace swfw
