// libtma_adplug.so: AdPlug's HSC player and Nuked OPL3 core for the music
// kit, behind the C interface of adplug_engine.h.
#include "platform/emulated/music/adplug_engine.h"

#include <adplug/hsc.h>
#include <adplug/nemuopl.h>
#include <binstr.h>

#include <array>
#include <memory>
#include <new>
#include <span>
#include <string>

namespace {

// Serves the one module block, whatever name the loader asks for.
class BlockProvider final : public CFileProvider {
 public:
  explicit BlockProvider(std::span<const uint8_t> block) : block_(block) {}
  binistream* open(std::string) const override {
    // binisstream only reads through the pointer it is given.
    auto* stream = new binisstream(const_cast<uint8_t*>(block_.data()), block_.size());
    stream->setFlag(binio::BigEndian, false);
    return stream;
  }
  void close(binistream* stream) const override { delete stream; }

 private:
  std::span<const uint8_t> block_;
};

// The name handed to AdPlug's loader: it looks at the extension only.
const char* const kLoaderName = "module.hsc";

// Forwards the player's register writes to the emulator and remembers them,
// so that a new emulator for another output rate can be brought to the same
// state. HSC modules use one OPL2: registers 00h-FFh of chip 0. Without an
// emulator it is a silent OPL: the player runs, nothing sounds.
class ShadowedOpl final : public Copl {
 public:
  ShadowedOpl() { currType = TYPE_OPL2; }

  void write(int reg, int val) override {
    if (currChip != 0 || reg < 0 || reg > 0xFF) return;
    registers_[static_cast<std::size_t>(reg)] = static_cast<uint8_t>(val);
    if (chip_) chip_->write(reg, val);
  }

  void init() override {
    registers_.fill(0);
    if (chip_) chip_->init();
  }

  void useRate(uint32_t sampleRate) {
    if (chip_ && rate_ == sampleRate) return;
    chip_ = std::make_unique<CNemuopl>(static_cast<int>(sampleRate));
    chip_->init();
    rate_ = sampleRate;
    for (int reg = 0x01; reg <= 0xFF; ++reg) {
      if ((reg & 0xF0) == 0xA0 || (reg & 0xF0) == 0xB0) continue;
      chip_->write(reg, registers_[static_cast<std::size_t>(reg)]);
    }
    for (int reg = 0xA0; reg <= 0xB8; ++reg) {
      chip_->write(reg, registers_[static_cast<std::size_t>(reg)]);
    }
  }

  void discardChip() {
    chip_.reset();
    rate_ = 0;
  }

  void generate(int16_t* stereo, int samples) {
    if (chip_) chip_->update(stereo, samples);
  }

 private:
  std::array<uint8_t, 256> registers_{};
  std::unique_ptr<CNemuopl> chip_;
  uint32_t rate_ = 0;
};

}  // namespace

struct TmaHscEngine {
  ShadowedOpl opl;
  std::unique_ptr<ChscPlayer> player;
};

extern "C" {

TmaHscEngine* tmaHscEngineCreate() { return new (std::nothrow) TmaHscEngine; }

void tmaHscEngineDestroy(TmaHscEngine* engine) { delete engine; }

int tmaHscEngineLoad(TmaHscEngine* engine, const uint8_t* module, std::size_t bytes) {
  try {
    auto player = std::make_unique<ChscPlayer>(&engine->opl);
    BlockProvider provider(std::span<const uint8_t>(module, bytes));
    if (!player->load(kLoaderName, provider)) return 0;
    engine->player = std::move(player);
    return 1;
  } catch (...) {
    return 0;  // out of memory: refused like a module AdPlug does not take
  }
}

void tmaHscEngineUnload(TmaHscEngine* engine) { engine->player.reset(); }

float tmaHscEngineRefresh(TmaHscEngine* engine) { return engine->player ? engine->player->getrefresh() : 0.0f; }

void tmaHscEngineRewind(TmaHscEngine* engine) {
  if (engine->player) engine->player->rewind(0);
}

int tmaHscEngineUpdate(TmaHscEngine* engine) { return engine->player && engine->player->update() ? 1 : 0; }

void tmaHscEngineResetOpl(TmaHscEngine* engine) { engine->opl.init(); }

void tmaHscEngineUseRate(TmaHscEngine* engine, uint32_t sampleRate) {
  try {
    engine->opl.useRate(sampleRate);
  } catch (...) {
    engine->opl.discardChip();  // out of memory: no chip, silence
  }
}

void tmaHscEngineDiscardChip(TmaHscEngine* engine) { engine->opl.discardChip(); }

void tmaHscEngineGenerate(TmaHscEngine* engine, int16_t* stereo, int samples) { engine->opl.generate(stereo, samples); }

}  // extern "C"
