"""The soak run's growth rule on made-up memory curves: one step of a
driver cache is no leak, steady growth and repeated steps are."""

import unittest

import soak


def curve(minutes, rss_at, every=5.0):
    """Samples every few seconds of a run of that many minutes."""
    samples = []
    t = 0.0
    while t <= minutes * 60:
        samples.append((t, rss_at(t)))
        t += every
    return samples


BASE = 150000.0


class GrowthVerdict(unittest.TestCase):

    def leak(self, samples):
        return soak.judge_growth(samples)[3]

    def test_flat_memory_is_no_leak(self):
        self.assertFalse(self.leak(curve(10, lambda t: BASE)))

    def test_one_driver_cache_step_in_the_last_third_is_no_leak(self):
        # The run that a least-squares slope called 184.7 kB per minute.
        self.assertFalse(self.leak(curve(10, lambda t: BASE + (644 if t >= 422 else 0))))

    def test_a_step_in_the_first_third_is_warm_up(self):
        self.assertFalse(self.leak(curve(10, lambda t: BASE + (5000 if t >= 60 else 0))))

    def test_steady_growth_is_a_leak(self):
        self.assertTrue(self.leak(curve(10, lambda t: BASE + 184.7 * t / 60)))

    def test_growth_just_above_the_flat_slope_is_a_leak_and_below_it_is_not(self):
        self.assertTrue(self.leak(curve(20, lambda t: BASE + 80 * t / 60)))
        self.assertFalse(self.leak(curve(20, lambda t: BASE + 40 * t / 60)))

    def test_two_steps_in_the_last_third_are_a_leak(self):
        self.assertTrue(self.leak(curve(
            10, lambda t: BASE + (644 if t >= 422 else 0) + (644 if t >= 520 else 0))))

    def test_one_step_is_forgiven_only_up_to_a_few_megabytes(self):
        # A 10-minute run allows 213 kB past the forgiven step.
        for step_kb, leak in ((3000, False), (4096, False), (4300, False),
                              (5000, True), (50000, True), (200000, True)):
            with self.subTest(step_kb=step_kb):
                self.assertEqual(self.leak(curve(
                    10, lambda t: BASE + (step_kb if t >= 500 else 0))), leak)

    def test_memory_given_back_is_no_leak(self):
        self.assertFalse(self.leak(curve(10, lambda t: BASE + (3000 if 250 <= t < 350 else 0))))


if __name__ == "__main__":
    unittest.main(verbosity=2)
