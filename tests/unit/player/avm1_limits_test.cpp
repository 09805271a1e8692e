// Hostile scripts: each is stopped by its limit, the machine keeps working,
// and memory comes back through the collector.
#include <gtest/gtest.h>

#include "avm1_mock_host.h"
#include "avm1_script.h"

using namespace avm1test;

namespace {

TEST(Avm1Limits, EachHostileScriptIsStoppedAndTheNextRuns) {
  struct Case {
    const char* name;
    std::string src;
    const char* reason;
  } cases[] = {
      {"endless loop", "l: jump l", "too many actions in one frame"},
      {"endless recursion", "function f { push 0, \"f\"; callfunction; return }; push 0, \"f\"; callfunction",
       "recursion too deep"},
      {"recursion through a getter",
       "push \"o\", 0, \"Object\"; newobject; setvariable; function \"\" { push \"o\"; getvariable; push \"p\"; getmember; return };"
       "push \"p\", 2, \"o\"; getvariable; push \"addProperty\"; callmethod; pop; push \"o\"; getvariable; push \"p\"; getmember",
       "recursion too deep"},
      {"doubling string", "push \"s\", \"xxxxxxxxxxxxxxxx\"; setvariable; l: push \"s\"; push \"s\"; getvariable; dup; add2; setvariable; jump l",
       "string too long"},
      {"objects without end", "l: push 0; initobject; pop; jump l", "too many objects"},
      {"stack without end", "l: push 1; jump l", "stack too deep"},
      {"huge array", "push \"a\", 0; initarray; setvariable; push \"a\"; getvariable; push \"length\", 1e12; setmember",
       "array too long"},
      {"array index far out", "push \"a\", 0; initarray; setvariable; push \"a\"; getvariable; push \"99999999\", 1; setmember",
       "array too long"},
  };
  for (auto& c : cases) {
    Machine m(8);
    avm1::Limits l;
    l.maxObjects = 50000;
    l.maxStack = 20000;
    m.vm.SetLimits(l);
    m.Run(c.src);
    EXPECT_FALSE(m.ok) << c.name;
    EXPECT_EQ(m.vm.StopReason(), c.reason) << c.name;
    EXPECT_EQ(m.Run("push \"still here\"; trace"), "still here\n") << c.name;
    m.vm.Collect();
    EXPECT_LT(m.vm.LiveObjects(), 2000u) << c.name;
  }
}

avm1::Value Tick(avm1::Call& c) {
  static_cast<MockHost*>(c.vm.host())->now += 1;
  return avm1::Value();
}

TEST(Avm1Limits, TimeoutUsesTheHostClock) {
  Machine m(8);
  avm1::Limits l;
  l.actionsPerFrame = 100000000;
  l.timeoutMs = 1000;
  m.vm.SetLimits(l);
  // Each call moves the clock on by a millisecond.
  m.vm.Set(m.vm.global(), "tick", avm1::Value::Obj(m.vm.NewFunction(Tick)));
  m.Run("l: push 0, \"tick\"; callfunction; pop; jump l");
  EXPECT_FALSE(m.ok);
  EXPECT_EQ(m.vm.StopReason(), "script ran too long");
  EXPECT_GT(m.host.now, 1000);
  EXPECT_LT(m.host.now, 1400);
}

TEST(Avm1Limits, ScriptLimitsTagLowersTheRecursionDepth) {
  std::string src = "push \"n\", 0; setvariable; function f { push \"n\"; push \"n\"; getvariable; increment; setvariable;"
                    "push 0, \"f\"; callfunction }; push 0, \"f\"; callfunction; push \"n\"; getvariable; trace";
  Machine m(8);
  m.vm.SetScriptLimits(10, 0);
  EXPECT_EQ(m.Run(src), "");  // the whole block stops
  EXPECT_EQ(m.Run("push \"n\"; getvariable; trace"), "10\n");
  Machine deep(8);
  deep.vm.SetScriptLimits(5000, 0);  // no deeper than the default
  deep.Run(src);
  EXPECT_EQ(deep.Run("push \"n\"; getvariable; trace"), "256\n");
}

TEST(Avm1Limits, TheActionBudgetIsPerFrame) {
  Machine m(8);
  avm1::Limits l;
  l.actionsPerFrame = 1000;
  m.vm.SetLimits(l);
  // 100 turns of 6 actions fit in the budget; a second block in the same frame runs out.
  std::string loop = "push 0; storeregister 1; pop; l: push r:1; increment; storeregister 1; push 100; less2; if l; push \"done\"; trace";
  avm1::ClipId root = 1;
  m.host.traces.clear();
  m.vm.BeginFrame();
  EXPECT_TRUE(m.vm.RunBlock(avm1asm::Asm(loop), root));
  EXPECT_FALSE(m.vm.RunBlock(avm1asm::Asm(loop), root));
  m.vm.BeginFrame();
  EXPECT_TRUE(m.vm.RunBlock(avm1asm::Asm(loop), root));
  EXPECT_EQ(m.host.Traces(), "done\ndone\n");
}

TEST(Avm1Limits, TheCollectorRunsByItself) {
  // Frames that each make and drop objects, with no explicit collection:
  // the live count stays bounded instead of climbing to the object limit.
  Machine m(8);
  m.vm.Collect();
  size_t base = m.vm.LiveObjects();
  for (int frame = 0; frame < 60; ++frame)
    m.Run("push 0; storeregister 1; pop\n"
          "l: push \"a\", 0, \"Object\"; newobject; setvariable\n"
          "push r:1; increment; storeregister 1; push 1000; less2; if l");
  EXPECT_LT(m.vm.LiveObjects(), base + 2 * 4096 + 2000);
}

TEST(Avm1Limits, CyclesAreCollected) {
  Machine m(8);
  size_t base;
  m.vm.Collect();
  base = m.vm.LiveObjects();
  // Each frame makes a ring of objects and a closure over it, then drops them.
  for (int frame = 0; frame < 20; ++frame) {
    m.Run(R"(
      push 0; storeregister 1; pop
      l: push "a", 0, "Object"; newobject; setvariable
         push "b", 0, "Object"; newobject; setvariable
         push "a"; getvariable; push "next"; push "b"; getvariable; setmember
         push "b"; getvariable; push "next"; push "a"; getvariable; setmember
         push "a"; getvariable; push "f"; function "" { push "a"; getvariable; return }; setmember
         push r:1; increment; storeregister 1; push 500; less2; if l
      push "a"; delete2; pop; push "b"; delete2; pop
    )");
  }
  m.vm.Collect();
  EXPECT_LT(m.vm.LiveObjects(), base + 50);
  // What is still referenced survives: a cycle hung on _root.
  m.Run("push \"keep\", 0, \"Object\"; newobject; setvariable; push \"keep\"; getvariable; push \"me\"; push \"keep\"; getvariable; setmember");
  m.vm.Collect();
  EXPECT_EQ(m.Run("push \"keep\"; getvariable; push \"me\"; getmember; push \"me\"; getmember; typeof; trace"), "object\n");
}

TEST(Avm1Limits, ComparatorsThatLieDoNotBreakSort) {
  Machine m(8);
  std::string items;
  for (int i = 0; i < 200; ++i) items += N(i % 17) + "; ";
  EXPECT_EQ(m.Run(items + "push 200; initarray; push \"a\"; stackswap; setvariable;" +
                  M(G("a"), "sort", {"function \"\" x y { push 0, \"random\"; push \"Math\"; getvariable; stackswap; "
                                     "callmethod; push 0.5; subtract; return }"}) +
                  "; pop; " + T(Get(G("a"), "length"))),
            "200\n");
}

TEST(Avm1Limits, BrokenBlocksEndQuietly) {
  // Lengths past the end, branches out of range, truncated records, junk.
  std::vector<std::vector<uint8_t>> blocks = {
      {0x96, 0xFF, 0x00, 0x00},              // push longer than the block
      {0x99, 0x02, 0x00, 0x00, 0x80},        // jump far back
      {0x9B, 0x05, 0x00, 'f', 0, 0, 0, 0xFF},  // function header cut short
      {0x8F, 0x01, 0x00, 0x07},              // try header cut short
      {0x96, 0x02, 0x00, 0x08, 0x05, 0x26},  // constant without a pool
      {0x88, 0x05, 0x00, 0xFF, 0xFF, 'a', 0, 0},  // pool claiming more entries than it has
      {0x9D, 0x02, 0x00, 0xFF, 0x7F, 0x00},  // if to past the end
      {0x94, 0x02, 0x00, 0xFF, 0xFF},        // with larger than the block
      {0x3D, 0x3D, 0x52, 0x53, 0x40, 0x42, 0x43, 0x46, 0x55},
  };
  for (auto& b : blocks) {
    Machine m(8);
    m.vm.BeginFrame();
    m.vm.RunBlock(b, 1);
    EXPECT_EQ(m.Run("push \"ok\"; trace"), "ok\n");
  }
}

}  // namespace
