#include "receiver/whole/line_solver.h"

#include <algorithm>
#include <cmath>

namespace kal {
namespace {

constexpr double kLater = 31.75 / 128.0;    // share of the later half line
constexpr double kEarlier = 32.25 / 128.0;  // share of the earlier half line
constexpr double kOwn = 1.0 / 256.0;        // a one-line window reads half a sample early

// Model row i (step i + 1): coefficients over x = (advance of lines 0..48),
// lines 0 and 48 being the rest line.
std::vector<double> fullModel() {
  std::vector<double> m(kPhaseSteps * (kPictureLines + 2), 0.0);
  auto at = [&](int row, int line) -> double& { return m[row * (kPictureLines + 2) + line]; };
  for (int t = 1; t <= kPictureLines; ++t) {
    // From the boundary window before line t to the window on line t.
    at(2 * t - 2, t) += 1.0 - kOwn - kLater;
    at(2 * t - 2, t - 1) += kEarlier;
    // From the window on line t to the boundary window after it.
    at(2 * t - 1, t) += 1.0 + kOwn - kEarlier;
    at(2 * t - 1, t + 1) += kLater;
  }
  return m;
}

// Solves the symmetric positive definite system a x = b in place (n x n), for
// several right-hand sides stored as the columns of b (n x cols).
void solveSpd(std::vector<double> a, std::vector<double>& b, int n, int cols) {
  // Cholesky: a = l l^T.
  for (int j = 0; j < n; ++j) {
    double d = a[j * n + j];
    for (int k = 0; k < j; ++k) d -= a[j * n + k] * a[j * n + k];
    d = std::sqrt(d);
    a[j * n + j] = d;
    for (int i = j + 1; i < n; ++i) {
      double s = a[i * n + j];
      for (int k = 0; k < j; ++k) s -= a[i * n + k] * a[j * n + k];
      a[i * n + j] = s / d;
    }
  }
  for (int c = 0; c < cols; ++c) {
    for (int i = 0; i < n; ++i) {
      double s = b[i * cols + c];
      for (int k = 0; k < i; ++k) s -= a[i * n + k] * b[k * cols + c];
      b[i * cols + c] = s / a[i * n + i];
    }
    for (int i = n - 1; i >= 0; --i) {
      double s = b[i * cols + c];
      for (int k = i + 1; k < n; ++k) s -= a[k * n + i] * b[k * cols + c];
      b[i * cols + c] = s / a[i * n + i];
    }
  }
}

// (M^T M)^-1 M^T for a model of `rows` x `n`.
std::vector<double> leastSquares(const std::vector<double>& m, int rows, int n) {
  std::vector<double> mtm(n * n, 0.0);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      double s = 0.0;
      for (int r = 0; r < rows; ++r) s += m[r * n + i] * m[r * n + j];
      mtm[i * n + j] = s;
    }
  }
  std::vector<double> mt(n * rows);
  for (int r = 0; r < rows; ++r) {
    for (int i = 0; i < n; ++i) mt[i * rows + r] = m[r * n + i];
  }
  solveSpd(mtm, mt, n, rows);
  return mt;
}

}  // namespace

LineSolver::LineSolver() {
  const std::vector<double> full = fullModel();
  const int wide = kPictureLines + 2;
  // Lines only: the rest line's columns (0 and 48) go to the given side.
  model_.assign(kPhaseSteps * kPictureLines, 0.0);
  for (int r = 0; r < kPhaseSteps; ++r) {
    for (int t = 1; t <= kPictureLines; ++t) model_[r * kPictureLines + t - 1] = full[r * wide + t];
    restColumn_[r] = full[r * wide] + full[r * wide + kPictureLines + 1];
  }
  solution_ = leastSquares(model_, kPhaseSteps, kPictureLines);
  // M^T M, tridiagonal, factored as L D L^T.
  auto normal = [&](int a, int b) {
    double sum = 0.0;
    for (int r = 0; r < kPhaseSteps; ++r) sum += model_[r * kPictureLines + a] * model_[r * kPictureLines + b];
    return sum;
  };
  diagonal_[0] = normal(0, 0);
  for (int t = 1; t < kPictureLines; ++t) {
    lower_[t] = normal(t, t - 1) / diagonal_[t - 1];
    diagonal_[t] = normal(t, t) - lower_[t] * lower_[t] * diagonal_[t - 1];
  }
  for (int t = 0; t < kPictureLines; ++t) {
    double s = 0.0;
    for (int r = 0; r < kPhaseSteps; ++r) s += solution_[t * kPhaseSteps + r] * solution_[t * kPhaseSteps + r];
    variance_[t] = s;
  }
  // Lines and rest together: the rest is the last unknown.
  std::vector<double> withRest(kPhaseSteps * (kPictureLines + 1));
  for (int r = 0; r < kPhaseSteps; ++r) {
    for (int t = 0; t < kPictureLines; ++t) withRest[r * (kPictureLines + 1) + t] = model_[r * kPictureLines + t];
    withRest[r * (kPictureLines + 1) + kPictureLines] = restColumn_[r];
  }
  const std::vector<double> both = leastSquares(withRest, kPhaseSteps, kPictureLines + 1);
  for (int r = 0; r < kPhaseSteps; ++r) {
    restRow_[r] = both[kPictureLines * kPhaseSteps + r];
    restVariance_ += restRow_[r] * restRow_[r];
  }
}

void LineSolver::solve(const std::array<double, kPhaseSteps>& steps, double rest,
                       std::array<double, kPictureLines>& advances, double& residual) const {
  std::array<double, kPhaseSteps> y;
  for (int r = 0; r < kPhaseSteps; ++r) y[r] = steps[r] - restColumn_[r] * rest;
  // M^T y: each step involves at most the lines around r / 2.
  std::array<double, kPictureLines> b{};
  for (int r = 0; r < kPhaseSteps; ++r) {
    const double* m = model_.data() + r * kPictureLines;
    const int t = r / 2;
    for (int c = std::max(0, t - 1); c <= std::min(kPictureLines - 1, t + 1); ++c) b[c] += m[c] * y[r];
  }
  // L D L^T x = b.
  for (int t = 1; t < kPictureLines; ++t) b[t] -= lower_[t] * b[t - 1];
  advances[kPictureLines - 1] = b[kPictureLines - 1] / diagonal_[kPictureLines - 1];
  for (int t = kPictureLines - 2; t >= 0; --t) advances[t] = b[t] / diagonal_[t] - lower_[t + 1] * advances[t + 1];
  double e = 0.0;
  for (int r = 0; r < kPhaseSteps; ++r) {
    const double left = steps[r] - modelStep(r, advances, rest);
    e += left * left;
  }
  residual = e / kPhaseSteps;
}

double LineSolver::modelStep(int step, const std::array<double, kPictureLines>& advances, double rest) const {
  double s = restColumn_[step] * rest;
  const double* m = model_.data() + step * kPictureLines;
  const int t = step / 2;
  for (int c = std::max(0, t - 1); c <= std::min(kPictureLines - 1, t + 1); ++c) s += m[c] * advances[c];
  return s;
}

double LineSolver::solveRest(const std::array<double, kPhaseSteps>& steps) const {
  double s = 0.0;
  for (int r = 0; r < kPhaseSteps; ++r) s += restRow_[r] * steps[r];
  return s;
}

}  // namespace kal
