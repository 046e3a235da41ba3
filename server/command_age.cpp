#include "server/command_age.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

sample_figures figures_of(std::vector<double> samples)
{
    sample_figures f;
    f.count = samples.size();
    if (samples.empty())
        return f;
    std::sort(samples.begin(), samples.end());
    double sum = 0;
    for (double s : samples)
        sum += s;
    f.mean = sum / static_cast<double>(samples.size());
    // Nearest rank: the ceil(0.99 n)-th smallest.
    const std::size_t rank = static_cast<std::size_t>(std::ceil(0.99 * static_cast<double>(samples.size())));
    f.p99 = samples[std::max<std::size_t>(rank, 1) - 1];
    f.worst = samples.back();
    return f;
}

std::string figures_json(const sample_figures& figures, int decimals)
{
    char text[160];
    std::snprintf(text, sizeof text, "{\"mean\": %.*f, \"p99\": %.*f, \"worst\": %.*f}", decimals,
                  figures.mean, decimals, figures.p99, decimals, figures.worst);
    return text;
}
