#ifndef REDEZE_SERVER_COMMAND_AGE_H
#define REDEZE_SERVER_COMMAND_AGE_H

#include <cstddef>
#include <string>
#include <vector>

// Figures of a series of samples (ms, or frames): what the results print
// of the commands' ages, the replies' delays and the frames' start jitter.
struct sample_figures
{
    std::size_t count = 0;
    double mean = 0;
    double p99 = 0;  // the smallest sample that at least 99 % of the samples do not exceed
    double worst = 0;
};

// The figures of samples (in any order); all 0 for none.
sample_figures figures_of(std::vector<double> samples);

// {"mean": m, "p99": p, "worst": w} with decimals digits after the point.
std::string figures_json(const sample_figures& figures, int decimals);

#endif
