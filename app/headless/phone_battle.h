#pragma once
// The phone's own path for a headless battle. Design note.
//
// - The mission's level scene loads on the engine stand-in; its battle driver (GameLogic) builds
//   the client's copy and has the request facade create the local battle; the player's units are
//   played by the computer player on that copy, every decision sent through the request builders;
//   the local server runs it against the authority and the events come back through the local
//   users to the driver, whose logics play them back frame by frame.
// - Frames are stepped by code at the top game speed, FRAME_SECONDS each, as fast as they run.
// - The battle's checks see the two copies after every sync answer (the moment the driver makes
//   them agree) and every server event as the driver receives it; their client side wraps the
//   driver's creation, every frame and every delivery, inside which the local server's own work
//   lifts a no-draw guard (AllowDrawScope) while it runs.
// - The readable battle is told from what the driver plays: a card use as its logic is taken up,
//   turns from the driver's current unit after each frame, spawns and deaths from the copy's bus.

#include "app/headless/headless_battle.h"

namespace BrasskeepApp {

inline constexpr float FRAME_SECONDS = 0.05f;
// The top of the player's speed control.
inline constexpr float TOP_SPEED = 2.0f;
// The fast path's scale: a frame of it outlasts every animation, wait and camera move, so each is
// over by the next frame; a walk still enters one cell a frame, in order, as the move logic does.
inline constexpr float INSTANT_SPEED = 2000.0f;

// Throws for an unknown mission and for a mission without a level scene.
BattleOutcome PlayPhoneBattle(const HeadlessSetup& setup, const BattleOptions& options);

}  // namespace BrasskeepApp
