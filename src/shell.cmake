# (placeholder until its owner fills it)
