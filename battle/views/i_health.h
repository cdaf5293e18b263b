#pragma once
// The health display of a unit view.

namespace BrasskeepClient {

class IHealth {
  public:
    virtual ~IHealth() = default;

    // The displayed current health.
    virtual int GetDisplayedHealth() const = 0;
    // Sets the displayed values and refreshes the display.
    virtual void SetHealth(int maxHealth, int currentHealth) = 0;
    // Holding of damage numbers, on or off, marking the queued numbers that unit caused.
    virtual void SetDamageManualSpawn(bool value, int unitId) = 0;
    // Shows the first queued number that unit caused.
    virtual void ManualDamageSpawn(int unitId) = 0;
    // The queued negative-effect numbers.
    virtual int GetDamageQueueCount() const = 0;
    virtual void ClearDamageQueue() = 0;

  protected:
    IHealth() = default;
    IHealth(const IHealth&) = default;
    IHealth& operator=(const IHealth&) = default;
};

}  // namespace BrasskeepClient
