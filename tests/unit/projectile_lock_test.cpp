// projectile_lock_test.cpp - the shots' move holds the projectiles' lock
// from its first sweep to the end of its last, seen from a second thread.
//
// Threads: "mover" runs one projectiles.move(), as the object movement
// thread does; the test thread holds the lock first, lets the mover queue
// for it, then takes it back as soon as it can and looks at the shots.
// Every step waits for something the other thread did (the lock held or
// queued for), never for a time.
//
// A move that lets go between its sweeps and at once takes the lock again
// usually wins the race back, so a look rarely lands between them.  Every
// acquisition through lock_wait_guard is counted, though, and the move must
// make exactly one: that catches a retake through the guard every time.
// A retake that bypasses the guard (lock.unlock() then lock.lock()), which
// the locking rule forbids, is not counted: only a look that lands between
// the sweeps catches it, finding spent shots still in place, and under
// ThreadSanitizer a second sweep run without the lock is reported as a
// race with that look.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "game_state.h"

namespace {

// Enough shots that the second sweep, which closes the gaps of half of
// them, takes milliseconds.
constexpr int shot_count = 400000;
constexpr float spent_this_move = lifetime_per_step;
constexpr float lives_on = 3.0f * lifetime_per_step;

// What the looking thread found, under the lock.
struct look {
    std::size_t shots = 0;
    std::size_t spent = 0;
    bool arrays_in_step = false;
};

look look_at_shots()
{
    look seen;
    seen.shots = projectiles.locations.size();
    seen.arrays_in_step = projectiles.velocities.size() == seen.shots &&
                          projectiles.lifetimes.size() == seen.shots &&
                          projectiles.explodes.size() == seen.shots;
    for (const float lifetime : projectiles.lifetimes)
        seen.spent += lifetime <= 0.0f ? 1 : 0;
    return seen;
}

class projectile_lock : public game_state_test {};

TEST_F(projectile_lock, a_move_is_seen_whole_or_not_at_all_by_another_holder_of_the_lock)
{
    // Every other shot is spent in the coming move.
    for (int i = 0; i < shot_count; ++i)
        projectiles.add_shot(glm::vec3(static_cast<float>(i), 0.0f, 0.0f), glm::vec3(0.0f),
                             i % 2 == 0 ? spent_this_move : lives_on, false);

    std::atomic<bool> moved{false};
    std::unique_lock held(projectiles.lock);
    std::thread mover([&] {
        projectiles.move();
        moved = true;
    });
    // The mover queues for the lock the test holds.
    while (projectiles.lock_waits.waiting.load() == 0 && !moved.load())
        std::this_thread::yield();
    ASSERT_FALSE(moved.load()) << "the move ran while another thread held the projectiles' lock";
    // Only the mover goes through the guard from here on: this thread's own
    // holds are plain.
    const std::uint64_t taken_before = projectiles.lock_waits.acquisitions.load();
    held.unlock();

    // Back to the lock: free with the mover still queued, it is not the
    // mover's turn yet; free with the mover through the queue, or taken,
    // the move has begun and the next hold comes after it.
    for (;;) {
        if (!held.try_lock()) {
            held.lock();
            break;
        }
        if (projectiles.lock_waits.waiting.load() == 0)
            break;
        held.unlock();
        std::this_thread::yield();
    }
    const look seen = look_at_shots();
    held.unlock();
    mover.join();
    const std::uint64_t taken_by_move = projectiles.lock_waits.acquisitions.load() - taken_before;

    EXPECT_EQ(taken_by_move, 1u) << "the move took the projectiles' lock " << taken_by_move
                                 << " times: it let go of it between its sweeps";
    EXPECT_TRUE(seen.arrays_in_step) << "the four arrays of the shots differ in length";
    EXPECT_EQ(seen.spent, 0u) << "found " << seen.spent << " spent shots of " << seen.shots
                              << " in place: the move let go of the lock between its sweeps";
    EXPECT_EQ(seen.shots, static_cast<std::size_t>(shot_count / 2));
}

}  // namespace
