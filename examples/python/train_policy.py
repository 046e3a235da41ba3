#!/usr/bin/python3
"""Learns to drive from nothing: a small neural network policy trained with
PPO (Schulman et al. 2017, "Proximal Policy Optimization Algorithms") on
redeze.VectorEnv's progress reward, in numpy alone.

    PYTHONPATH=build/python /usr/bin/python3 examples/python/train_policy.py
        [--track NAME] [--seed N] [--minutes M] [--envs N] [--steps N]
        [--threads N] [--keep-training] [--curve PNG] [--save NPZ]
        [--evaluate NPZ [--tracks A,B]]

The policy sees the four lidar readings and the speed (scaled to about
[0, 1]; "no echo" reads as the beam's full 6 m) and outputs the mean of a
Gaussian over (steering, throttle), with a learned deviation per action;
the value function is a second network of the same shape (5-64-64, tanh).
Rollouts of --steps frames on --envs cars, generalised advantage estimation
(gamma 0.995, lambda 0.95), then 4 epochs of clipped PPO updates (clip 0.2)
in minibatches of 512 with Adam (3e-4). A wall contact ends a car's
episode with the environment's penalty; a lap longer than 10 s truncates it.

After each update the mean action (no noise) drives one Env from the start
of the track; training stops at the first policy that drives three
consecutive valid laps from the start, or after --minutes of wall time
(with --keep-training it goes on for all of --minutes, each evaluation
drives ten laps, and it keeps the policy with the most valid laps from the
start, then the fastest).
The learning curve (mean reward per frame of the rollouts, and the valid
laps from the start of each evaluation, over wall-clock minutes) goes to --curve, the
weights to --save. Everything is drawn from --seed: the same seed and the
same --envs, --steps and --threads repeat the run exactly (numpy's BLAS is
held to one thread for that, and to leave the cores to the cars).

--evaluate NPZ drives saved weights on each of --tracks and prints the laps.
"""

import os

# One BLAS thread: repeatable sums, and the cores left to the simulation.
for variable in ("OPENBLAS_NUM_THREADS", "OMP_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ[variable] = "1"

import argparse  # noqa: E402
import sys  # noqa: E402
import time  # noqa: E402

import numpy as np  # noqa: E402

import redeze  # noqa: E402

BEAM_MM = 6000.0
TOP_SPEED_MM_S = 13000.0
GAMMA = 0.995
LAMBDA = 0.95
CLIP = 0.2
EPOCHS = 4
MINIBATCH = 512
LEARNING_RATE = 3e-4
LAP_TIMEOUT_S = 10.0
LAPS_WANTED = 3
KEPT_LAPS = 10  # the laps an evaluation drives with --keep-training


def features(obs):
    """Observations (n, 5) scaled to about [0, 1]: lidars over the beam's length, 0 (no echo) as the full beam."""
    obs = np.asarray(obs, dtype=np.float64)
    lidars = np.where(obs[:, :4] <= 0.0, BEAM_MM, obs[:, :4]) / BEAM_MM
    return np.concatenate([lidars, obs[:, 4:5] / TOP_SPEED_MM_S], axis=1)


class Network:
    """A two-hidden-layer tanh perceptron with its gradient and Adam's moments."""

    def __init__(self, rng, sizes, last_scale):
        self.params = []
        for i, (a, b) in enumerate(zip(sizes[:-1], sizes[1:])):
            scale = last_scale if i == len(sizes) - 2 else np.sqrt(2.0)
            # Orthogonal initialisation, as in the PPO paper's implementation.
            w = np.linalg.qr(rng.standard_normal((max(a, b), min(a, b))))[0]
            w = (w if a >= b else w.T)[:a, :b] * scale
            self.params += [w, np.zeros(b)]

    def forward(self, x):
        self.inputs = [x]
        h = x
        layers = len(self.params) // 2
        for k in range(layers):
            h = h @ self.params[2 * k] + self.params[2 * k + 1]
            if k < layers - 1:
                h = np.tanh(h)
                self.inputs.append(h)
        return h

    def backward(self, grad_out):
        """Gradients of the parameters for d(loss)/d(output) of the latest forward()."""
        grads = [None] * len(self.params)
        g = grad_out
        for k in reversed(range(len(self.params) // 2)):
            x = self.inputs[k]
            grads[2 * k] = x.T @ g
            grads[2 * k + 1] = g.sum(axis=0)
            if k > 0:
                g = (g @ self.params[2 * k].T) * (1.0 - x * x)
        return grads


class Adam:
    def __init__(self, params, rate):
        self.params, self.rate, self.t = params, rate, 0
        self.m = [np.zeros_like(p) for p in params]
        self.v = [np.zeros_like(p) for p in params]

    def step(self, grads):
        self.t += 1
        for p, g, m, v in zip(self.params, grads, self.m, self.v):
            m *= 0.9
            m += 0.1 * g
            v *= 0.999
            v += 0.001 * g * g
            p -= self.rate * (m / (1 - 0.9**self.t)) / (np.sqrt(v / (1 - 0.999**self.t)) + 1e-8)


class Agent:
    def __init__(self, rng):
        self.policy = Network(rng, [5, 64, 64, 2], 0.01)
        self.value = Network(rng, [5, 64, 64, 1], 1.0)
        self.log_std = np.full(2, -0.5)
        self.policy_opt = Adam(self.policy.params + [self.log_std], LEARNING_RATE)
        self.value_opt = Adam(self.value.params, LEARNING_RATE)

    def act(self, x, rng):
        mean = self.policy.forward(x)
        action = mean + np.exp(self.log_std) * rng.standard_normal(mean.shape)
        return action, self.log_prob(mean, action), self.value.forward(x)[:, 0]

    def log_prob(self, mean, action):
        z = (action - mean) / np.exp(self.log_std)
        return -0.5 * (z * z).sum(axis=1) - self.log_std.sum() - np.log(2 * np.pi)

    def update(self, x, actions, old_log_probs, advantages, returns, weights):
        """One PPO minibatch: the clipped surrogate, the value error, Adam on both."""
        n = max(weights.sum(), 1.0)
        adv = (advantages - (advantages * weights).sum() / n)
        adv /= np.sqrt((adv * adv * weights).sum() / n) + 1e-8
        mean = self.policy.forward(x)
        std = np.exp(self.log_std)
        z = (actions - mean) / std
        ratio = np.exp(self.log_prob(mean, actions) - old_log_probs)
        unclipped = ratio * adv <= np.clip(ratio, 1 - CLIP, 1 + CLIP) * adv
        # d(-min(ratio A, clip(ratio) A))/d(log p): -ratio A where the ratio is not clipped.
        d_log_prob = np.where(unclipped, -ratio * adv, 0.0) * weights / n
        d_mean = d_log_prob[:, None] * z / std
        d_log_std = (d_log_prob[:, None] * (z * z - 1.0)).sum(axis=0)
        self.policy_opt.step(self.policy.backward(d_mean) + [d_log_std])
        value = self.value.forward(x)[:, 0]
        self.value_opt.step(self.value.backward(((value - returns) * weights / n)[:, None]))

    def drive(self, obs):
        """The mean action, for evaluations."""
        return self.policy.forward(features(obs[None, :]))[0]

    def copy_of_policy(self):
        return [p.copy() for p in self.policy.params] + [self.log_std.copy()]

    def set_policy(self, weights):
        for p, w in zip(self.policy.params + [self.log_std], weights):
            p[:] = w

    def save(self, path):
        np.savez(path, log_std=self.log_std, *self.policy.params)

    def load(self, path):
        saved = np.load(path)
        self.policy.params[:] = [saved[f"arr_{i}"] for i in range(len(self.policy.params))]
        self.log_std[:] = saved["log_std"]


def evaluate(agent, track, seed, laps_wanted, seconds=60.0, lap_timeout_s=LAP_TIMEOUT_S):
    """Drives the mean action from the start until laps_wanted laps, an end of
    the episode, an invalid lap or `seconds`; returns (the laps, how it ended:
    "laps", "invalid lap", "contact", "lap timeout" or "time", the last info)."""
    env = redeze.Env(track, seed=seed, lap_timeout_s=lap_timeout_s)
    obs, info = env.reset()
    end = "time"
    for _ in range(int(seconds * 1000 / env.frame_ms)):
        obs, _, terminated, truncated, info = env.step(np.clip(agent.drive(obs), -1.0, 1.0))
        if info["laps"] and not info["last_lap_valid"]:
            end = "invalid lap"
            break
        if info["laps"] >= laps_wanted:
            end = "laps"
            break
        if terminated or truncated:
            end = "contact" if terminated else "lap timeout"
            break
    laps = env.laps
    env.close()
    return laps, end, info


def valid_from_the_start(laps):
    """How many laps from the start are valid, one after another."""
    count = 0
    for lap in laps:
        if not lap["valid"]:
            break
        count += 1
    return count


def train(args):
    rng = np.random.default_rng(args.seed)
    agent = Agent(rng)
    env = redeze.VectorEnv(args.envs, args.track, seed=args.seed * 1000, lap_timeout_s=LAP_TIMEOUT_S,
                           num_threads=args.threads)
    obs, _ = env.reset()
    x = features(obs)
    resetting = np.zeros(args.envs, dtype=bool)  # the next step is the car's autoreset
    curve = []  # (minutes, frames, mean reward per frame, consecutive valid laps of the evaluation)
    start = time.perf_counter()
    frames = 0
    solved = None  # (minutes, frames, laps) of the first policy that drove the laps
    best_score, best = None, None  # the best such policy's (valid laps, -mean lap time) and weights
    update = 0
    while time.perf_counter() - start < args.minutes * 60.0 and (args.updates is None or update < args.updates):
        update += 1
        shape = (args.steps, args.envs)
        xs, acts = np.zeros(shape + (5,)), np.zeros(shape + (2,))
        logps, values, rewards = np.zeros(shape), np.zeros(shape), np.zeros(shape)
        dones, terminals, weights = np.zeros(shape), np.zeros(shape), np.zeros(shape)
        for t in range(args.steps):
            action, logp, value = agent.act(x, rng)
            xs[t], acts[t], logps[t], values[t] = x, action, logp, value
            weights[t] = ~resetting  # an autoreset step is no transition of the policy's
            obs, reward, terminated, truncated, _ = env.step(np.clip(action, -1.0, 1.0))
            rewards[t], terminals[t] = reward, terminated
            dones[t] = terminated | truncated
            resetting = terminated | truncated
            x = features(obs)
        frames += args.steps * args.envs
        # Generalised advantage estimation; the value of the observation a step
        # returned is the next step's, and a truncated episode is bootstrapped.
        next_value = agent.value.forward(x)[:, 0]
        advantages = np.zeros(shape)
        running = np.zeros(args.envs)
        for t in reversed(range(args.steps)):
            following = values[t + 1] if t + 1 < args.steps else next_value
            delta = rewards[t] + GAMMA * (1.0 - terminals[t]) * following - values[t]
            running = delta + GAMMA * LAMBDA * (1.0 - dones[t]) * running
            advantages[t] = running
        returns = advantages + values
        flat = [a.reshape((-1,) + a.shape[2:]) for a in (xs, acts, logps, advantages, returns, weights)]
        count = flat[0].shape[0]
        for _ in range(EPOCHS):
            order = rng.permutation(count)
            for first in range(0, count, MINIBATCH):
                part = order[first:first + MINIBATCH]
                agent.update(*(a[part] for a in flat))

        # Trained on: the first policy whose first three laps are valid. Going
        # on: ten laps, and the more valid ones from the start, then the faster.
        laps, end, _ = evaluate(agent, args.track, args.seed, KEPT_LAPS if args.keep_training else LAPS_WANTED)
        minutes = (time.perf_counter() - start) / 60.0
        mean_reward = (rewards * weights).sum() / max(weights.sum(), 1.0)
        valid = valid_from_the_start(laps)
        curve.append((minutes, frames, mean_reward, valid))
        print(f"update {update:4d}  {minutes:5.2f} min  {frames:9d} frames  reward/frame {mean_reward:7.4f}  "
              f"evaluation: {len(laps)} laps ({sum(lap['valid'] for lap in laps)} valid), {end}", flush=True)
        if valid >= LAPS_WANTED:
            score = (valid, -sum(lap["time_s"] for lap in laps[:valid]) / valid)
            if solved is None or score > best_score:
                best_score, best = score, agent.copy_of_policy()
            if solved is None:
                solved = (minutes, frames, laps[:LAPS_WANTED])
            if not args.keep_training:
                break
    env.close()
    if solved is not None:
        agent.set_policy(best)
    return agent, curve, solved, best_score


def plot(curve, solved, path, args):
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    minutes = [c[0] for c in curve]
    fig, reward_axis = plt.subplots(figsize=(8, 4.5), dpi=100)
    reward_axis.plot(minutes, [c[2] for c in curve], color="tab:blue")
    reward_axis.set_xlabel("wall-clock minutes of training")
    reward_axis.set_ylabel("mean reward per frame (m of progress)", color="tab:blue")
    laps_axis = reward_axis.twinx()
    laps_axis.step(minutes, [c[3] for c in curve], where="post", color="tab:orange")
    laps_axis.set_ylabel("valid laps from the start (mean action)", color="tab:orange")
    laps_axis.set_ylim(-0.2, (KEPT_LAPS if args.keep_training else LAPS_WANTED) + 0.5)
    title = f"PPO on '{args.track}', {args.envs} cars, seed {args.seed}"
    if solved:
        title += f": {LAPS_WANTED} valid laps after {solved[0]:.1f} min ({solved[1] / 1e6:.1f} M frames)"
    reward_axis.set_title(title)
    fig.tight_layout()
    fig.savefig(path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--track", default="default")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--minutes", type=float, default=15.0, help="wall-clock time allowed")
    parser.add_argument("--updates", type=int, default=None, help="stop after this many updates")
    parser.add_argument("--envs", type=int, default=64)
    parser.add_argument("--steps", type=int, default=128, help="frames per car per rollout")
    parser.add_argument("--threads", type=int, default=2, help="VectorEnv's num_threads")
    parser.add_argument("--keep-training", action="store_true",
                        help="train for all of --minutes and keep the best policy (see above)")
    parser.add_argument("--curve", default="train_policy.png")
    parser.add_argument("--save", default="train_policy.npz")
    parser.add_argument("--evaluate", metavar="NPZ", help="drive saved weights instead of training")
    parser.add_argument("--tracks", default=None, help="tracks for --evaluate (default: all)")
    args = parser.parse_args()

    if args.evaluate:
        agent = Agent(np.random.default_rng(0))
        agent.load(args.evaluate)
        # A minute from the start with the environment's own lap timeout.
        for track in (args.tracks.split(",") if args.tracks else redeze.track_names()):
            laps, end, info = evaluate(agent, track, args.seed, 10**6, 60.0, 60.0)
            times = ", ".join(f"{lap['time_s']:.3f}{'' if lap['valid'] else ' (invalid)'}" for lap in laps)
            print(f"{track}: {len(laps)} laps [{times}], {valid_from_the_start(laps)} valid from the start; "
                  f"ended: {end} after {info['time_ms'] / 1000:.1f} s, {info['distance_mm'] / 1000:.1f} m driven, "
                  f"{info['speed_mm_s'] / 1000:.1f} m/s at the end")
        return 0

    agent, curve, solved, best_score = train(args)
    agent.save(args.save)
    plot(curve, solved, args.curve, args)
    if solved:
        minutes, frames, laps = solved
        print(f"solved after {minutes:.2f} min, {frames} frames: laps " +
              ", ".join(f"{lap['time_s']:.3f}" for lap in laps))
        if args.keep_training:
            print(f"kept the best policy: {best_score[0]} valid laps of {KEPT_LAPS} from the start, "
                  f"{-best_score[1]:.3f} s a lap")
    else:
        print(f"not solved after {len(curve)} updates, {curve[-1][0] if curve else 0.0:.2f} min")
    return 0


if __name__ == "__main__":
    sys.exit(main())
